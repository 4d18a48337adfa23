#include "HostLibrary.h"

#include "HostError.h"

#include <dlfcn.h>

namespace Varneth::Tools::q5t {

HostLibrary::HostLibrary(const std::string& path) : path_(path) {
    // Local binding keeps the library's Q5_ names apart from the instrument SDK's, which
    // carries functions of the same names.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* why = dlerror();
        throw HostError("cannot load the library '" + path + "': " + (why ? why : "unknown"),
                        ExitHostFailure);
    }
    try {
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
    } catch (...) {
        dlclose(handle_);
        throw;
    }
}

HostLibrary::~HostLibrary() {
    dlclose(handle_);
}

void* HostLibrary::Find(const char* name) const {
    return dlsym(handle_, name);
}

template <class F>
void HostLibrary::Bind(F& slot, const char* name) {
    void* symbol = dlsym(handle_, name);
    if (symbol == nullptr) {
        throw HostError("the library '" + path_ + "' has no function " + name, ExitHostFailure);
    }
    slot = reinterpret_cast<F>(symbol);
}

} // namespace Varneth::Tools::q5t
