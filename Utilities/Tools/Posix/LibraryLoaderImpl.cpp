// SPDX-License-Identifier: MIT
#include "Utilities/Tools/Posix/LibraryLoaderImpl.h"

#include "Utilities/Exceptions/Exceptions.h"
#include "Utilities/Exceptions/Guard.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>

namespace Varneth::Utilities::Tools {

SmartPointer<LibraryLoader::Impl> LibraryLoader::Impl::NewInstance(const std::string& name,
                                                                   int location) {
    Q5_GUARD("Varneth::Utilities::Tools::LibraryLoader::Impl::NewInstance")
    if (name.empty())
        throw Exceptions::LogicException("empty library name!", Q5_HERE());
    return SmartPointer<Impl>(new Platform::Posix::LibraryLoaderImpl(name, location));
    Q5_CATCH()
}

std::string LibraryLoader::PlatformFileName(const std::string& baseName) {
    return "lib" + baseName + ".so";
}

} // namespace Varneth::Utilities::Tools

namespace Varneth::Platform::Posix {

using namespace Varneth::Utilities::Exceptions;

namespace {

// The absolute folder of the object this code was linked into (a library, or a program
// that links the core itself); empty when it cannot be told. Run once, while that object
// is being loaded, so that a relative name the host loaded it by is read against the
// working directory it was loaded from, not against wherever the host has gone since.
std::string OwnDirectoryAtLoad() {
    Dl_info info{};
    link_map* object = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&OwnDirectoryAtLoad), &info,
                reinterpret_cast<void**>(&object), RTLD_DL_LINKMAP) == 0 ||
        !object || !object->l_name)
        return std::string();
    std::string path = object->l_name;
    if (path.empty()) {
        // The program itself: its name as started may be a bare one found along PATH.
        char program[PATH_MAX];
        const ssize_t length = readlink("/proc/self/exe", program, sizeof program);
        if (length <= 0 || size_t(length) >= sizeof program)
            return std::string();
        path.assign(program, size_t(length));
    }
    if (path.front() != '/') {
        char workingDirectory[PATH_MAX];
        if (!getcwd(workingDirectory, sizeof workingDirectory))
            return std::string();
        path = std::string(workingDirectory) + "/" + path;
    }
    return path.substr(0, path.rfind('/'));
}

const std::string ownDirectory = OwnDirectoryAtLoad();

} // namespace

std::string LibraryLoaderImpl::OwnDirectory() {
    return ownDirectory;
}

LibraryLoaderImpl::LibraryLoaderImpl(const std::string& name, int location) {
    Q5_GUARD("Varneth::Platform::Posix::LibraryLoaderImpl::LibraryLoaderImpl")
    LookForLibrary(name, location);
    Q5_CATCH()
}

LibraryLoaderImpl::~LibraryLoaderImpl() {
    if (module_)
        dlclose(module_);
}

void LibraryLoaderImpl::LookForLibrary(const std::string& name, int location) {
    Q5_GUARD("Varneth::Platform::Posix::LibraryLoaderImpl::LookForLibrary")
    if (module_)
        throw RuntimeException("Library already loaded.", Q5_HERE());
    // The locations name places to search on other systems; here the dynamic linker's one
    // search serves them all.
    if (location < 0 || location > 4)
        throw ResourceNotAvailableException("Unknown location specified.", Q5_HERE());
    // Only a bare name is searched for; a path is taken as it is, and a relative one would
    // depend on whatever the working directory happens to be.
    if (name.find('/') != std::string::npos && name.front() != '/')
        throw ResourceNotAvailableException(
            "Can't load library '" + name + "': a relative path is not searched", Q5_HERE());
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
        throw ResourceNotAvailableException("Can't load library '" + name + "': " + firstReason,
                                            Q5_HERE());
    Q5_CATCH()
}

std::string LibraryLoaderImpl::GetLibraryPath() const {
    Q5_GUARD("Varneth::Platform::Posix::LibraryLoaderImpl::GetLibraryPath")
    const link_map* map = nullptr;
    if (!module_ || dlinfo(module_, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        return std::string();
    return map->l_name;
    Q5_CATCH()
}

void* LibraryLoaderImpl::doResolve(const std::string& name) {
    Q5_GUARD("Varneth::Platform::Posix::LibraryLoaderImpl::doResolve")
    if (!module_)
        throw ResourceNotAvailableException("No module available.", Q5_HERE());
    return dlsym(module_, name.c_str());
    Q5_CATCH()
}

} // namespace Varneth::Platform::Posix
