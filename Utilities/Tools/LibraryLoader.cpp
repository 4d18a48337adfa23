// SPDX-License-Identifier: MIT
#include "Utilities/Tools/LibraryLoader.h"

#include "Utilities/Exceptions/Guard.h"

namespace Varneth::Utilities::Tools {

LibraryLoader::Impl::~Impl() = default;

LibraryLoader::LibraryLoader(const std::string& name, int location) {
    Q5_GUARD("Varneth::Utilities::Tools::LibraryLoader::LibraryLoader")
    impl_ = Impl::NewInstance(name, location);
    Q5_CATCH()
}

LibraryLoader::~LibraryLoader() = default;

void* LibraryLoader::Resolve(const std::string& name) {
    Q5_GUARD("Varneth::Utilities::Tools::LibraryLoader::Resolve")
    return impl_->doResolve(name);
    Q5_CATCH()
}

std::string LibraryLoader::GetLibraryPath() const {
    Q5_GUARD("Varneth::Utilities::Tools::LibraryLoader::GetLibraryPath")
    return impl_->GetLibraryPath();
    Q5_CATCH()
}

} // namespace Varneth::Utilities::Tools
