/* SPDX-License-Identifier: MIT */
/*
 * The instrument SDK's interface as this library relies on it: sixteen plain C functions,
 * found by name at run time, with the same names and signatures as the library's own
 * exports of the same name, and the records of its private commands.
 *
 * Results are codes, 0 meaning success, unless stated. When one of the functions fails it
 * calls the registered error handler (inside the failing call) before returning its code.
 * The device-message handler may be called on any thread.
 */
#ifndef OSTREL_H
#define OSTREL_H

#include <stdint.h>

#if defined(_WIN32)
#define OSTREL_CALL __cdecl
#if defined(OSTREL_BUILDING)
#define OSTREL_API __declspec(dllexport)
#else
#define OSTREL_API __declspec(dllimport)
#endif
#else
#define OSTREL_CALL
#if defined(OSTREL_BUILDING)
#define OSTREL_API __attribute__((visibility("default")))
#else
#define OSTREL_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef void(OSTREL_CALL* OstrelErrorHandler)(const char* functionName, int errorCode,
                                              const char* message);
typedef int(OSTREL_CALL* OstrelDeviceMessageHandler)(int message, const char* text);

/** Device message: the instrument whose serial number is the text went away. */
#define OSTREL_MESSAGE_UNPLUGGED 1

/** Private command 0: installs (enable 1) or removes (enable 0) the correction vector of the
 *  selected measurement mode; name must be "q5AxCorrection", values 36 floats (null to
 *  remove). */
typedef struct OstrelCorrectionRecord {
    uint8_t enable;
    const char* name;
    float* values;
} OstrelCorrectionRecord;

/** Private command 1: replaces the stored samples, in order, by `count` spectra of 36 values;
 *  count 0 empties them. */
typedef struct OstrelSamplesRecord {
    float** spectra;
    int32_t count;
} OstrelSamplesRecord;

/** Private command 5: the table position of each sample of the next counted scan. */
typedef struct OstrelPositionsRecord {
    uint16_t* positions;
    int32_t count;
} OstrelPositionsRecord;

#define OSTREL_PRIVATE_CORRECTION 0
#define OSTREL_PRIVATE_SAMPLES 1
#define OSTREL_PRIVATE_POSITIONS 5

/** 0 when the selected instrument is present; 2 when no instrument exists at the selected
 *  index (a search over "DeviceType" ends there); another code when it is absent. */
OSTREL_API int OSTREL_CALL Q5_IsConnected(void);
OSTREL_API int OSTREL_CALL Q5_KeyPressed(void);
/** Number of stored samples. */
OSTREL_API int OSTREL_CALL Q5_GetNumberOfAvailableSamples(void);
OSTREL_API int OSTREL_CALL Q5_Calibrate(void);
/** Measures once; the result becomes the only stored sample (index 0). */
OSTREL_API int OSTREL_CALL Q5_TriggerMeasurement(void);
/** Measures `count` samples at the sample period ("IntegrationTime"). */
OSTREL_API int OSTREL_CALL Q5_TriggerCountedScan(int count);
OSTREL_API int OSTREL_CALL Q5_GetSpectrum(float* spectrum, int index);
/** The colour values of a sample under the colour options ("ColorSpaceDescription.Type",
 *  "Colorimetric.Illumination", "Colorimetric.Observer"). */
OSTREL_API int OSTREL_CALL Q5_GetTriStimulus(float* tristimulus, int index);
OSTREL_API int OSTREL_CALL Q5_GetDensities(float* densities, int* selected, int index);
OSTREL_API int OSTREL_CALL Q5_GetDensity(float* density, int index);
OSTREL_API int OSTREL_CALL Q5_SetSubstrate(float* substrate);
OSTREL_API int OSTREL_CALL Q5_SetOption(const char* key, const char* value);
/** Never null; valid until the next Q5_GetOption. */
OSTREL_API const char* OSTREL_CALL Q5_GetOption(const char* key);
/** Both return the handler registered before. The option "Reset" drops both. */
OSTREL_API OstrelErrorHandler OSTREL_CALL Q5_RegisterErrorHandler(OstrelErrorHandler handler);
OSTREL_API OstrelDeviceMessageHandler OSTREL_CALL
Q5_RegisterDeviceMessageHandler(OstrelDeviceMessageHandler handler);
OSTREL_API int OSTREL_CALL Q5_Private(int command, void* data);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* OSTREL_H */
