// SPDX-License-Identifier: MIT
// An instrument library that lacks Q5_Private: the library must refuse it as a whole.
#define OSTREL_BUILDING
#include "ostrel.h"

extern "C" {
int OSTREL_CALL Q5_IsConnected(void) {
    return 0;
}
int OSTREL_CALL Q5_KeyPressed(void) {
    return 0;
}
int OSTREL_CALL Q5_GetNumberOfAvailableSamples(void) {
    return 0;
}
int OSTREL_CALL Q5_Calibrate(void) {
    return 0;
}
int OSTREL_CALL Q5_TriggerMeasurement(void) {
    return 0;
}
int OSTREL_CALL Q5_TriggerCountedScan(int) {
    return 0;
}
int OSTREL_CALL Q5_GetSpectrum(float*, int) {
    return 0;
}
int OSTREL_CALL Q5_GetTriStimulus(float*, int) {
    return 0;
}
int OSTREL_CALL Q5_GetDensities(float*, int*, int) {
    return 0;
}
int OSTREL_CALL Q5_GetDensity(float*, int) {
    return 0;
}
int OSTREL_CALL Q5_SetSubstrate(float*) {
    return 0;
}
int OSTREL_CALL Q5_SetOption(const char*, const char*) {
    return 0;
}
const char* OSTREL_CALL Q5_GetOption(const char*) {
    return "";
}
OstrelErrorHandler OSTREL_CALL Q5_RegisterErrorHandler(OstrelErrorHandler) {
    return nullptr;
}
OstrelDeviceMessageHandler OSTREL_CALL Q5_RegisterDeviceMessageHandler(OstrelDeviceMessageHandler) {
    return nullptr;
}
}
