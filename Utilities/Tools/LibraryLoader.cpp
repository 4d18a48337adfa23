#include "Utilities/Tools/LibraryLoader.h"

#include "Utilities/Exceptions/Guard.h"

namespace Varneth::Utilities::Tools {

LibraryLoader::Impl::~Impl() = default;

LibraryLoader::LibraryLoader(const std::string& name, int location) {
    Q5_TRY
    impl_ = Impl::NewInstance(name, location);
    Q5_CATCH("Varneth::Utilities::Tools::LibraryLoader::LibraryLoader")
}

LibraryLoader::~LibraryLoader() = default;

void* LibraryLoader::Resolve(const std::string& name) {
    Q5_TRY
    return impl_->doResolve(name);
    Q5_CATCH("Varneth::Utilities::Tools::LibraryLoader::Resolve")
}

std::string LibraryLoader::GetLibraryPath() const {
    Q5_TRY
    return impl_->GetLibraryPath();
    Q5_CATCH("Varneth::Utilities::Tools::LibraryLoader::GetLibraryPath")
}

} // namespace Varneth::Utilities::Tools
