#include "ProductLibrary.h"

#include <dlfcn.h>

#include <stdexcept>

namespace q5test {

ProductLibrary::ProductLibrary(const std::string& path) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        throw std::runtime_error("cannot load " + path + ": " + dlerror());
    try {
        Bind(SetOption, "Q5_SetOption");
        Bind(GetOption, "Q5_GetOption");
        Bind(IsTableConnected, "Q5_IsTableConnected");
        Bind(GetPosition, "Q5_GetPosition");
        Bind(SetPosition, "Q5_SetPosition");
        Bind(GoToHomePosition, "Q5_GoToHomePosition");
        Bind(Calibrate, "Q5_Calibrate");
        Bind(Scan, "Q5_Scan");
        Bind(GetNumberOfAvailableSamples, "Q5_GetNumberOfAvailableSamples");
        Bind(GetTriStimulus, "Q5_GetTriStimulus");
    } catch (...) {
        dlclose(handle_);
        throw;
    }
}

ProductLibrary::~ProductLibrary() {
    dlclose(handle_);
}

template <class Function>
void ProductLibrary::Bind(Function& function, const char* name) {
    void* symbol = dlsym(handle_, name);
    if (!symbol)
        throw std::runtime_error(std::string("no export ") + name);
    function = reinterpret_cast<Function>(symbol);
}

} // namespace q5test
