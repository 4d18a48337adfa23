/* SPDX-License-Identifier: MIT */
/*
 * q5table: driver library for the motorised scanning table with a spectrophotometer in its
 * measuring head. This is the only header a host application needs.
 *
 * All functions run on the caller's thread. There is no open or close call: the first call
 * loads the instrument SDK, the first table call opens the table. While the instrument SDK
 * cannot be loaded, every call fails (code 104, or the failure value given below) and the
 * next call tries again; Q5_GetOption("LastError") then names the library and the reason.
 * No error handler can be registered meanwhile (Q5_RegisterErrorHandler fails too).
 *
 * Where the instrument SDK is looked for. Linux: "libostrel.so" in the folders of
 * LD_LIBRARY_PATH that are absolute paths (empty and relative entries, which stand for the
 * current directory, are skipped), then in this library's own folder, as the absolute path
 * it was loaded from (fixed when it was loaded: changing the working directory afterwards
 * changes nothing), then in the system's cache and directories. No relative path and no
 * current directory is ever tried. Windows:
 * "ostrel.dll" in the application's folder, System32 and the folders the process added
 * with AddDllDirectory, never the current directory or PATH. To point the library at an
 * instrument SDK, put it beside this library or name its folder in LD_LIBRARY_PATH (Linux),
 * or put it beside the application (Windows).
 *
 * Threads. Every function takes one process-wide lock for its whole call, so calls from
 * several threads take turns and never run at once; the lock is re-entrant, so a handler
 * may call the library. Still shared by all threads: the last error (a call from another
 * thread replaces it: read "LastError" from the thread whose call failed, before that
 * thread or any other calls again, or hold a lock of your own across both calls), the
 * table and the options. The text Q5_GetOption returns is the calling thread's own. The
 * records of Q5_Private(1001/1002) point to buffers that the process shares.
 * The device-message handler runs on the instrument SDK's thread, outside that lock; what
 * it reports is acted on by the next call of the host. "Reset"/"All" from inside it is
 * refused (code 10).
 *
 * Every function clears the stored last error first, so after a call
 * Q5_GetOption("LastError") describes that call. Null or empty text and null buffers are
 * refused with code 10 before the instrument SDK or the table is reached. No exception ever
 * leaves a function, except one that the host's own error handler throws as a
 * Q5SDK::Exception.
 *
 * Machine faults are not translated into code 9: an access violation inside a call (a
 * pointer from the host that points nowhere, a fault in the instrument SDK) ends the
 * process as it would without this library. Neither POSIX signals nor the exceptions of the
 * 32-bit Windows build can be turned into an error return safely, and after such a fault the
 * process's memory can no longer be trusted: a code would only hide a damaged process.
 */
#ifndef Q5TABLE_H
#define Q5TABLE_H

#include <stdint.h>

#if defined(_WIN32)
#define Q5_CALL __cdecl
#if defined(Q5TABLE_BUILDING)
#define Q5_API __declspec(dllexport)
#else
#define Q5_API __declspec(dllimport)
#endif
#else
#define Q5_CALL
#if defined(Q5TABLE_BUILDING)
#define Q5_API __attribute__((visibility("default")))
#else
#define Q5_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** Error codes returned by the functions. Codes of the instrument SDK pass through unchanged. */
enum Q5ErrorCode {
    Q5_ERROR_NONE = 0,          /* success */
    Q5_ERROR_COMMUNICATION = 1, /* table time-out, malformed answer, device or memory error */
    Q5_ERROR_GENERAL_COMMUNICATION = 2,  /* general link failure; "not connected" */
    Q5_ERROR_CALIBRATION = 3,            /* calibration on the table failed */
    Q5_ERROR_OTHER = 9,                  /* any other failure */
    Q5_ERROR_PARAMETER = 10,             /* invalid parameter or resource problem */
    Q5_ERROR_NOT_CONNECTED = 100,        /* no instrument sits on the table */
    Q5_ERROR_POSITION_NOT_REACHED = 101, /* the head did not reach the position */
    Q5_ERROR_ILLEGAL_POSITION = 102,     /* the position is outside the table */
    Q5_ERROR_WHITE_BASE = 103,           /* white base invalid or its synchronisation failed */
    Q5_ERROR_LIBRARY = 104               /* loading or using the instrument SDK failed */
};

/* Messages of the library that a host may act on, as the first line of "LastError" gives
 * them (spelled here once; the library's other messages are for people to read). */
/** The target lies outside the table's travel (code 102), or the controller's
 *  initialisation found a position it cannot reach (code 1). */
#define Q5_MESSAGE_POSITION_OUT_OF_RANGE "Position out of range."
/** The table's USB device cannot be opened: there is no such device, or the system refuses
 *  it (then "ExtendedErrorInformation" says why, after "caused by:"). */
#define Q5_MESSAGE_UNABLE_TO_OPEN_DEVICE "Unable to open device"
/** The system cannot list the USB devices. */
#define Q5_MESSAGE_NO_DEVICE_LIST "Unable to create device list"
/** No USB device with the table's ids is present. */
#define Q5_MESSAGE_NO_DEVICE_CONNECTED "No device connected."
/** The start of every message of a failure to load the instrument SDK (code 104, or the
 *  failure value of a function without a code): "Can't load library 'libostrel.so': ...". */
#define Q5_MESSAGE_CANNOT_LOAD "Can't load "
/** The instrument SDK lacks a function the library needs (code 104). */
#define Q5_MESSAGE_INCOMPLETE_INSTRUMENT_SDK "Invalid q5SDK function pointer."
/** Q5_Calibrate's dirt check failed (code 3): two readings of the white tile, where the head
 *  is and 1 mm from there (the table property 5043), differ by more than the property 5044
 *  allows (CIELAB dE, default 0.2); the property 5045 then holds the dE measured. The tile
 *  is dirty there, or the instrument's readings scatter by a good part of the threshold:
 *  then a calibration tried again may pass. */
#define Q5_MESSAGE_WHITE_BASE_DIRTY "White base is dirty."

/** Called inside a failing call, on the caller's thread, with the function's name, the
 *  error code and the message. It may call the library (the failing call's error is the
 *  last error again once it returns) and may throw a Q5SDK::Exception, which then leaves
 *  the failing function; any other exception it throws is swallowed. */
typedef void(Q5_CALL* Q5ErrorHandler)(const char* functionName, int errorCode, const char* message);

/** Called when the instrument SDK reports a device message (1: the instrument whose serial
 *  number is the text went away), on the instrument SDK's thread; the result goes back to
 *  it. Keep it short: a call of the library from it waits for the call that another thread
 *  is running, and Q5_SetOption("Reset", "All") from it is refused (code 10). */
typedef int(Q5_CALL* Q5DeviceMessageHandler)(int message, const char* text);

/** Record of the library's own private commands 1001 (write to the table's serial link)
 *  and 1002 (read from it, at most 131 072 bytes: the link's read cache). The outcome is
 *  read from the record, not from the result. */
typedef struct Q5SerialRecord {
    char* data;         /* 1001: bytes to send; 1002: set to the bytes read */
    int32_t count;      /* 1001: bytes to send; 1002: wanted, then received */
    uint32_t timeoutMs; /* 1002: longest wait (cut to 60 000) */
    int32_t reserved;   /* not read */
    int32_t failed;     /* its first byte: non-zero after a failure */
    char* errorText;    /* set to the library's error text */
} Q5SerialRecord;

/** Length units of positions: the values of the table property 5030, set as decimal text
 *  (Q5_SetOption("5030", "0")) and read back so. Q5_GetPosition, Q5_SetPosition and
 *  Q5_Scan take and give positions in this unit; with any other value they fail (10). */
enum Q5Unit {
    Q5_UNIT_MILLIMETRE = 0, /* millimetres: the unit until the host sets another */
    Q5_UNIT_TABLE = 1,      /* the table's own unit, a tenth of a millimetre */
    Q5_UNIT_INCH = 2        /* inches of 25.4 millimetres */
};

/** Values of a spectrum, from 380 to 730 nm in 10 nm steps: what Q5_GetSpectrum copies and
 *  what Q5_SetSubstrate and Q5_SynchronizeWhitebases read. */
enum { Q5_SPECTRAL_VALUES = 36 };

/** Private commands: 1001/1002 take a Q5SerialRecord (1000 to 1999 are the library's own);
 *  others go to the instrument SDK with their record. A null record is refused (10). */
Q5_API int Q5_CALL Q5_Private(int command, void* data);
/** Registers the error handler (null for none); returns the previous one. The handler is
 *  forgotten by Q5_SetOption("Reset", "All"). While the instrument SDK cannot be loaded the
 *  call fails (null) and registers nothing. */
Q5_API Q5ErrorHandler Q5_CALL Q5_RegisterErrorHandler(Q5ErrorHandler handler);
/** Registers the device-message handler (null for none); returns the previous one. It stays
 *  registered across Q5_SetOption("Reset", "All"). */
Q5_API Q5DeviceMessageHandler Q5_CALL
Q5_RegisterDeviceMessageHandler(Q5DeviceMessageHandler handler);
/** The instrument SDK's connection state; 2 after a failure. */
Q5_API int Q5_CALL Q5_IsConnected(void);
/** The instrument SDK's key state; 2 after a failure. */
Q5_API int Q5_CALL Q5_KeyPressed(void);
/** Number of samples stored in the instrument SDK; -1 after a failure. */
Q5_API int Q5_CALL Q5_GetNumberOfAvailableSamples(void);
/** Calibrates: on the table's white tile when the selected instrument sits in the head. */
Q5_API int Q5_CALL Q5_Calibrate(void);
/** Triggers one measurement; it is stored as sample 0. */
Q5_API int Q5_CALL Q5_TriggerMeasurement(void);
/** Triggers a counted scan of `count` samples. */
Q5_API int Q5_CALL Q5_TriggerCountedScan(int count);
/** Copies the Q5_SPECTRAL_VALUES spectral values of sample `index`. */
Q5_API int Q5_CALL Q5_GetSpectrum(float* spectrum, int index);
/** Copies the 3 colour values of sample `index` under the colour options set. */
Q5_API int Q5_CALL Q5_GetTriStimulus(float* tristimulus, int index);
/** Copies the 4 densities of sample `index` and the selected one (both outputs required). */
Q5_API int Q5_CALL Q5_GetDensities(float* densities, int* selected, int index);
/** Copies the density of sample `index`. */
Q5_API int Q5_CALL Q5_GetDensity(float* density, int index);
/** Sets the substrate spectrum (Q5_SPECTRAL_VALUES values). */
Q5_API int Q5_CALL Q5_SetSubstrate(float* substrate);
/** Sets an option: the table's ("Q5T..." keys; booleans "yes"/"1" or "no"/"0", anything
 *  else refused with 10), the table's properties by decimal id (5000 to 5999; a value keeps
 *  its property's type), or, for any other key, the instrument SDK's. A number is the whole
 *  value, blanks around it allowed ("12abc", "0x10", "1.5.5" fail with 9); a failure that
 *  quotes a value cuts it after 64 bytes and appends an ellipsis (U+2026, UTF-8). "Reset"
 *  with "All" (or "Q5TAll") returns the library to its freshly loaded state: the table is
 *  closed, the instrument SDK reset and unloaded, options (also "Q5TUseableWithoutQ5" and
 *  "Q5TSerialPortLogFile") and the error handler forgotten. */
Q5_API int Q5_CALL Q5_SetOption(const char* key, const char* value);
/** Reads an option; never null, "" after a failure. Valid until the calling thread's next
 *  Q5_GetOption (kept for the 64 threads that called it last).
 *  "LastError" and "ExtendedErrorInformation" (message, class and trace) describe the
 *  call before this one; "Q5TVersion" is the library's version text. */
Q5_API const char* Q5_CALL Q5_GetOption(const char* key);
/** 0 when the table is connected, 2 when not, 100 when no instrument sits on the table. */
Q5_API int Q5_CALL Q5_IsTableConnected(void);
/** The head's position. */
Q5_API int Q5_CALL Q5_GetPosition(float* x, float* y);
/** Moves the head; a target within half a table unit of the origin homes it instead.
 *  Coordinates are truncated to whole table units, but one within the float's rounding of
 *  a unit is that unit (76.2 mm is 762 units). */
Q5_API int Q5_CALL Q5_SetPosition(float x, float y);
/** Homes the head on the white tile. */
Q5_API int Q5_CALL Q5_GoToHomePosition(void);
/** Scans the row from the start to the end position; read the samples afterwards. */
Q5_API int Q5_CALL Q5_Scan(float startX, float startY, float endX, float endY);
/** Stores a new white base (Q5_SPECTRAL_VALUES values, each finite and greater than zero:
 *  103 otherwise) in the table's flash memory; null is refused (10). The library keeps a
 *  copy of the table's configuration block on the host first (docs/host-guide.md, "The
 *  state folder"). */
Q5_API int Q5_CALL Q5_SynchronizeWhitebases(float* whiteBase);

#ifdef __cplusplus
} /* extern "C" */

namespace Q5SDK {
/** Hosts may throw objects of this type from their error handler; they reach the host.
 *  Defined inline so that a host needs nothing from the library to throw or catch it. */
class Exception {
public:
    virtual ~Exception() {}
};
} // namespace Q5SDK
#endif

#endif /* Q5TABLE_H */
