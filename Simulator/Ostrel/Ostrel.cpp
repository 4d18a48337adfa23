// SPDX-License-Identifier: MIT
// The simulated instrument SDK: the sixteen functions over the world's instrument bank.
// What belongs to the loaded library rather than to the instruments lives here: the
// registered handlers, which the option "Reset" and unloading drop. The device-message
// handler is kept by the bank, which sends the messages (on any thread), so that sending
// one needs no code of this library while it is being unloaded.
#define OSTREL_BUILDING
#include "ostrel.h"

#include "InstrumentBank.h"
#include "World.h"

#include <cstring>

namespace {

OstrelErrorHandler errorHandler = nullptr;

q5sim::InstrumentBank& Bank() {
    return q5sim::World::Get().Instruments();
}

// Device messages reach the handler registered here while this library is loaded, and
// nobody after.
struct Registration {
    Registration() = default;
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    ~Registration() { q5sim::InstrumentBank::ExchangeDeviceMessageSink(nullptr); }
} registration;

// A failing call tells the error handler before it returns; the handler may throw, and
// nothing here holds state that an exception passing through would leave inconsistent.
int Reported(const char* function, int code) {
    const OstrelErrorHandler handler = errorHandler;
    if (code != 0 && handler)
        handler(function, code, Bank().LastErrorMessage().c_str());
    return code;
}

} // namespace

extern "C" {

int OSTREL_CALL Q5_IsConnected(void) {
    return Bank().IsConnected();
}

int OSTREL_CALL Q5_KeyPressed(void) {
    return Bank().KeyPressed();
}

int OSTREL_CALL Q5_GetNumberOfAvailableSamples(void) {
    return Bank().GetNumberOfAvailableSamples();
}

int OSTREL_CALL Q5_Calibrate(void) {
    return Reported("Q5_Calibrate", Bank().Calibrate());
}

int OSTREL_CALL Q5_TriggerMeasurement(void) {
    return Reported("Q5_TriggerMeasurement", Bank().TriggerMeasurement());
}

int OSTREL_CALL Q5_TriggerCountedScan(int count) {
    return Reported("Q5_TriggerCountedScan", Bank().TriggerCountedScan(count));
}

int OSTREL_CALL Q5_GetSpectrum(float* spectrum, int index) {
    return Reported("Q5_GetSpectrum", Bank().GetSpectrum(spectrum, index));
}

int OSTREL_CALL Q5_GetTriStimulus(float* tristimulus, int index) {
    return Reported("Q5_GetTriStimulus", Bank().GetTriStimulus(tristimulus, index));
}

int OSTREL_CALL Q5_GetDensities(float* densities, int* selected, int index) {
    return Reported("Q5_GetDensities", Bank().GetDensities(densities, selected, index));
}

int OSTREL_CALL Q5_GetDensity(float* density, int index) {
    return Reported("Q5_GetDensity", Bank().GetDensity(density, index));
}

int OSTREL_CALL Q5_SetSubstrate(float* substrate) {
    return Reported("Q5_SetSubstrate", Bank().SetSubstrate(substrate));
}

int OSTREL_CALL Q5_SetOption(const char* key, const char* value) {
    const int code = Bank().SetOption(key, value);
    if (code == 0 && key && std::strcmp(key, "Reset") == 0) {
        errorHandler = nullptr;
        q5sim::InstrumentBank::ExchangeDeviceMessageSink(nullptr);
    }
    return Reported("Q5_SetOption", code);
}

const char* OSTREL_CALL Q5_GetOption(const char* key) {
    int code = 0;
    const char* text = Bank().GetOption(key, code);
    Reported("Q5_GetOption", code);
    return text;
}

OstrelErrorHandler OSTREL_CALL Q5_RegisterErrorHandler(OstrelErrorHandler handler) {
    const OstrelErrorHandler previous = errorHandler;
    errorHandler = handler;
    return previous;
}

OstrelDeviceMessageHandler OSTREL_CALL
Q5_RegisterDeviceMessageHandler(OstrelDeviceMessageHandler handler) {
    return q5sim::InstrumentBank::ExchangeDeviceMessageSink(handler);
}

int OSTREL_CALL Q5_Private(int command, void* data) {
    return Reported("Q5_Private", Bank().Private(command, data));
}

} // extern "C"
