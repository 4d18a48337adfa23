// SPDX-License-Identifier: MIT
#include "Charts/Table/SharedLibrary.h"

#include "Charts/ChartError.h"

#include <dlfcn.h>

namespace Varneth::Charts {

SharedLibrary::SharedLibrary(const std::string& path) : path_(path) {
    // dlopen looks for a name without a slash along LD_LIBRARY_PATH (among others), whose
    // empty and relative entries stand for the current folder: only a path is loaded.
    if (path.find('/') == std::string::npos) {
        throw ChartError(ChartError::Kind::Driver, NotAPath(path));
    }
    // Local binding keeps the library's Q5_ names apart from the instrument SDK's, which
    // carries functions of the same names. The library's run path ($ORIGIN) finds what
    // lies beside it.
    dlerror();
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* why = dlerror();
        throw ChartError(ChartError::Kind::Driver,
                         "cannot load the library '" + path + "': " + (why ? why : "unknown"));
    }
}

SharedLibrary::~SharedLibrary() {
    dlclose(handle_);
}

void* SharedLibrary::Find(const char* name) const {
    // A handle's lookup covers the library's own dependencies.
    return dlsym(handle_, name);
}

} // namespace Varneth::Charts
