#pragma once
#include "q5table.h"

#include <string>

namespace Varneth::Tools::q5t {

/// The driver library, loaded by path the way any host loads it, with its 22 functions
/// resolved. Nothing of the library is linked into q5t.
class HostLibrary {
public:
    /// Loads `path` now (every symbol bound at once, nothing made global). Throws HostError
    /// (ExitHostFailure) with the loader's text when the file cannot be loaded, or naming
    /// the first of the 22 functions it lacks.
    explicit HostLibrary(const std::string& path);
    /// Unloads the library, whose teardown closes the table.
    ~HostLibrary();
    HostLibrary(const HostLibrary&) = delete;
    HostLibrary& operator=(const HostLibrary&) = delete;

    const std::string& Path() const { return path_; }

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

    std::string path_;
    void* handle_ = nullptr;
};

} // namespace Varneth::Tools::q5t
