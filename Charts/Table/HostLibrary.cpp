// SPDX-License-Identifier: MIT
#include "Charts/Table/HostLibrary.h"

#include "Charts/ChartError.h"

namespace Varneth::Charts {

HostLibrary::HostLibrary(const std::string& path) : module_(path) {
#define Q5_BIND_DRIVER_FUNCTION(name) Bind(name, "Q5_" #name);
    Q5_DRIVER_FUNCTIONS(Q5_BIND_DRIVER_FUNCTION)
#undef Q5_BIND_DRIVER_FUNCTION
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
