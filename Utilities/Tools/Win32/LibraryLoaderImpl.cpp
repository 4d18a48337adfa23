// SPDX-License-Identifier: MIT
#include "Utilities/Tools/Win32/LibraryLoaderImpl.h"

#include "Utilities/Exceptions/Exceptions.h"
#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/LexicalCast.h"

#include <windows.h>

namespace Varneth::Utilities::Tools {

SmartPointer<LibraryLoader::Impl> LibraryLoader::Impl::NewInstance(const std::string& name,
                                                                   int location) {
    Q5_GUARD("Varneth::Utilities::Tools::LibraryLoader::Impl::NewInstance")
    if (name.empty())
        throw Exceptions::LogicException("empty library name!", Q5_HERE());
    return SmartPointer<Impl>(new Platform::Win32::LibraryLoaderImpl(name, location));
    Q5_CATCH()
}

std::string LibraryLoader::PlatformFileName(const std::string& baseName) {
    return baseName + ".dll";
}

} // namespace Varneth::Utilities::Tools

namespace Varneth::Platform::Win32 {

using namespace Varneth::Utilities::Exceptions;

namespace {

// The default search (no flags) would also try the current directory and PATH.
constexpr DWORD SearchFlags = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32 |
                              LOAD_LIBRARY_SEARCH_USER_DIRS;

} // namespace

LibraryLoaderImpl::LibraryLoaderImpl(const std::string& name, int location) {
    Q5_GUARD("Varneth::Platform::Win32::LibraryLoaderImpl::LibraryLoaderImpl")
    LookForLibrary(name, location);
    Q5_CATCH()
}

LibraryLoaderImpl::~LibraryLoaderImpl() {
    if (module_)
        FreeLibrary(module_);
}

void LibraryLoaderImpl::LookForLibrary(const std::string& name, int location) {
    Q5_GUARD("Varneth::Platform::Win32::LibraryLoaderImpl::LookForLibrary")
    if (module_)
        throw RuntimeException("Library already loaded.", Q5_HERE());
    // The five locations once chose among search orders; one safe search serves them all.
    if (location < 0 || location > 4)
        throw ResourceNotAvailableException("Unknown location specified.", Q5_HERE());
    module_ = LoadLibraryExA(name.c_str(), nullptr, SearchFlags);
    if (!module_) {
        const DWORD error = GetLastError();
        throw ResourceNotAvailableException(
            "Can't load library '" + name + "': " +
                Utilities::Tools::lexical_cast<std::string>(static_cast<unsigned long>(error)),
            Q5_HERE());
    }
    Q5_CATCH()
}

std::string LibraryLoaderImpl::GetLibraryPath() const {
    Q5_GUARD("Varneth::Platform::Win32::LibraryLoaderImpl::GetLibraryPath")
    if (!module_)
        return std::string();
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(module_, path, MAX_PATH);
    return std::string(path, length);
    Q5_CATCH()
}

void* LibraryLoaderImpl::doResolve(const std::string& name) {
    Q5_GUARD("Varneth::Platform::Win32::LibraryLoaderImpl::doResolve")
    if (!module_)
        throw ResourceNotAvailableException("No module available.", Q5_HERE());
    return reinterpret_cast<void*>(GetProcAddress(module_, name.c_str()));
    Q5_CATCH()
}

} // namespace Varneth::Platform::Win32
