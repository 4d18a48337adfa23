// SPDX-License-Identifier: MIT
#pragma once
#include "SharedLibrary.h"
#include "q5table.h"

#include <string>

namespace Varneth::Tools::q5t {

/// The driver library, loaded by path the way any host loads it, with its 22 functions
/// resolved. Nothing of the library is linked into q5t.
class HostLibrary {
public:
    /// Loads `path` now (SharedLibrary). Throws HostError (ExitHostFailure) with the
    /// loader's text when the file cannot be loaded, or naming the first of the 22
    /// functions it lacks. The destructor unloads the library, whose teardown closes the
    /// table.
    explicit HostLibrary(const std::string& path);

    const std::string& Path() const { return module_.Path(); }

    /// A symbol of the library or of a library it depends on (the simulator's control
    /// functions, for example); null when there is none.
    void* Find(const char* name) const;

    decltype(&::Q5_Private) Private = nullptr;
    decltype(&::Q5_RegisterErrorHandler) RegisterErrorHandler = nullptr;
    decltype(&::Q5_RegisterDeviceMessageHandler) RegisterDeviceMessageHandler = nullptr;
    decltype(&::Q5_IsConnected) IsConnected = nullptr;
    decltype(&::Q5_KeyPressed) KeyPressed = nullptr;
    decltype(&::Q5_GetNumberOfAvailableSamples) GetNumberOfAvailableSamples = nullptr;
    decltype(&::Q5_Calibrate) Calibrate = nullptr;
    decltype(&::Q5_TriggerMeasurement) TriggerMeasurement = nullptr;
    decltype(&::Q5_TriggerCountedScan) TriggerCountedScan = nullptr;
    decltype(&::Q5_GetSpectrum) GetSpectrum = nullptr;
    decltype(&::Q5_GetTriStimulus) GetTriStimulus = nullptr;
    decltype(&::Q5_GetDensities) GetDensities = nullptr;
    decltype(&::Q5_GetDensity) GetDensity = nullptr;
    decltype(&::Q5_SetSubstrate) SetSubstrate = nullptr;
    decltype(&::Q5_SetOption) SetOption = nullptr;
    decltype(&::Q5_GetOption) GetOption = nullptr;
    decltype(&::Q5_IsTableConnected) IsTableConnected = nullptr;
    decltype(&::Q5_GetPosition) GetPosition = nullptr;
    decltype(&::Q5_SetPosition) SetPosition = nullptr;
    decltype(&::Q5_GoToHomePosition) GoToHomePosition = nullptr;
    decltype(&::Q5_Scan) Scan = nullptr;
    decltype(&::Q5_SynchronizeWhitebases) SynchronizeWhitebases = nullptr;

private:
    template <class F>
    void Bind(F& slot, const char* name);

    SharedLibrary module_;
};

} // namespace Varneth::Tools::q5t
