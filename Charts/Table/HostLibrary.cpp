// SPDX-License-Identifier: MIT
#include "Charts/Table/HostLibrary.h"

#include "Charts/ChartError.h"

namespace Varneth::Charts {

HostLibrary::HostLibrary(const std::string& path) : module_(path) {
    Bind(Private, "Q5_Private");
    Bind(RegisterErrorHandler, "Q5_RegisterErrorHandler");
    Bind(RegisterDeviceMessageHandler, "Q5_RegisterDeviceMessageHandler");
    Bind(IsConnected, "Q5_IsConnected");
    Bind(KeyPressed, "Q5_KeyPressed");
    Bind(GetNumberOfAvailableSamples, "Q5_GetNumberOfAvailableSamples");
    Bind(Calibrate, "Q5_Calibrate");
    Bind(TriggerMeasurement, "Q5_TriggerMeasurement");
    Bind(TriggerCountedScan, "Q5_TriggerCountedScan");
    Bind(GetSpectrum, "Q5_GetSpectrum");
    Bind(GetTriStimulus, "Q5_GetTriStimulus");
    Bind(GetDensities, "Q5_GetDensities");
    Bind(GetDensity, "Q5_GetDensity");
    Bind(SetSubstrate, "Q5_SetSubstrate");
    Bind(SetOption, "Q5_SetOption");
    Bind(GetOption, "Q5_GetOption");
    Bind(IsTableConnected, "Q5_IsTableConnected");
    Bind(GetPosition, "Q5_GetPosition");
    Bind(SetPosition, "Q5_SetPosition");
    Bind(GoToHomePosition, "Q5_GoToHomePosition");
    Bind(Scan, "Q5_Scan");
    Bind(SynchronizeWhitebases, "Q5_SynchronizeWhitebases");
}

void* HostLibrary::Find(const char* name) const {
    return module_.Find(name);
}

template <class F>
void HostLibrary::Bind(F& slot, const char* name) {
    void* symbol = module_.Find(name);
    if (symbol == nullptr) {
        throw ChartError(ChartError::Kind::Driver,
                         "the library '" + Path() + "' has no function " + name);
    }
    slot = reinterpret_cast<F>(symbol);
}

} // namespace Varneth::Charts
