#include "Utilities/Tools/Posix/LibraryLoaderImpl.h"

#include "Utilities/Exceptions/Exceptions.h"
#include "Utilities/Exceptions/Guard.h"

#include <dlfcn.h>
#include <link.h>

namespace Varneth::Utilities::Tools {

SmartPointer<LibraryLoader::Impl> LibraryLoader::Impl::NewInstance(const std::string& name,
                                                                   int location) {
    Q5_TRY
    if (name.empty())
        throw Exceptions::LogicException(
            "empty library name!",
            Q5_HERE("Varneth::Utilities::Tools::LibraryLoader::Impl::NewInstance"));
    return SmartPointer<Impl>(new Platform::Posix::LibraryLoaderImpl(name, location));
    Q5_CATCH("Varneth::Utilities::Tools::LibraryLoader::Impl::NewInstance")
}

std::string LibraryLoader::PlatformFileName(const std::string& baseName) {
    return "lib" + baseName + ".so";
}

} // namespace Varneth::Utilities::Tools

namespace Varneth::Platform::Posix {

using namespace Varneth::Utilities::Exceptions;

namespace {

// The directory of the object this code was linked into (a library, or a program that
// links the core itself); empty when it cannot be told.
std::string OwnDirectory() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OwnDirectory), &info) == 0 || !info.dli_fname)
        return std::string();
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

LibraryLoaderImpl::LibraryLoaderImpl(const std::string& name, int location) {
    Q5_TRY
    LookForLibrary(name, location);
    Q5_CATCH("Varneth::Platform::Posix::LibraryLoaderImpl::LibraryLoaderImpl")
}

LibraryLoaderImpl::~LibraryLoaderImpl() {
    if (module_)
        dlclose(module_);
}

void LibraryLoaderImpl::LookForLibrary(const std::string& name, int location) {
    Q5_TRY
    if (module_)
        throw RuntimeException(
            "Library already loaded.",
            Q5_HERE("Varneth::Platform::Posix::LibraryLoaderImpl::LookForLibrary"));
    // The locations name places to search on other systems; here the dynamic linker's one
    // search serves them all.
    if (location < 0 || location > 4)
        throw ResourceNotAvailableException(
            "Unknown location specified.",
            Q5_HERE("Varneth::Platform::Posix::LibraryLoaderImpl::LookForLibrary"));
    dlerror();
    module_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module_)
        return;
    const char* reason = dlerror();
    const std::string firstReason = reason ? reason : "unknown error";
    // The search above honours this library's run path ($ORIGIN) only when dlopen is
    // called from here; a loader interposed on dlopen (sanitizers, profilers) calls it from
    // elsewhere. Looking beside this library ourselves keeps "beside us" true for them too.
    const std::string besideUs = OwnDirectory();
    if (name.find('/') == std::string::npos && !besideUs.empty())
        module_ = dlopen((besideUs + "/" + name).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module_)
        throw ResourceNotAvailableException(
            "Can't load library '" + name + "': " + firstReason,
            Q5_HERE("Varneth::Platform::Posix::LibraryLoaderImpl::LookForLibrary"));
    Q5_CATCH("Varneth::Platform::Posix::LibraryLoaderImpl::LookForLibrary")
}

std::string LibraryLoaderImpl::GetLibraryPath() const {
    Q5_TRY
    const link_map* map = nullptr;
    if (!module_ || dlinfo(module_, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        return std::string();
    return map->l_name;
    Q5_CATCH("Varneth::Platform::Posix::LibraryLoaderImpl::GetLibraryPath")
}

void* LibraryLoaderImpl::doResolve(const std::string& name) {
    Q5_TRY
    if (!module_)
        throw ResourceNotAvailableException(
            "No module available.",
            Q5_HERE("Varneth::Platform::Posix::LibraryLoaderImpl::doResolve"));
    return dlsym(module_, name.c_str());
    Q5_CATCH("Varneth::Platform::Posix::LibraryLoaderImpl::doResolve")
}

} // namespace Varneth::Platform::Posix
