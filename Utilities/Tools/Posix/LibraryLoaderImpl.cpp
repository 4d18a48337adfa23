// SPDX-License-Identifier: MIT
#include "Utilities/Tools/Posix/LibraryLoaderImpl.h"

#include "Utilities/Exceptions/Exceptions.h"
#include "Utilities/Exceptions/Guard.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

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

constexpr int LoadFlags = RTLD_NOW | RTLD_LOCAL;

// The object this code was linked into (a library, or a program that links the core
// itself): its absolute path ("" for the program) and folder ("" when it cannot be told).
struct OwnObject {
    std::string path;
    std::string directory;
};

// Run once, while that object is being loaded, so that a relative name the host loaded it
// by is read against the working directory it was loaded from, not against wherever the
// host has gone since.
OwnObject OwnObjectAtLoad() {
    Dl_info info{};
    link_map* object = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&OwnObjectAtLoad), &info, reinterpret_cast<void**>(&object),
                RTLD_DL_LINKMAP) == 0 ||
        !object || !object->l_name)
        return OwnObject();
    std::string path = object->l_name;
    const bool program = path.empty();
    if (program) {
        // The program itself: its name as started may be a bare one found along PATH.
        char file[PATH_MAX];
        const ssize_t length = readlink("/proc/self/exe", file, sizeof file);
        if (length <= 0 || size_t(length) >= sizeof file)
            return OwnObject();
        path.assign(file, size_t(length));
    }
    if (path.front() != '/') {
        char workingDirectory[PATH_MAX];
        if (!getcwd(workingDirectory, sizeof workingDirectory))
            return OwnObject();
        path = std::string(workingDirectory) + "/" + path;
    }
    return OwnObject{program ? std::string() : path, path.substr(0, path.rfind('/'))};
}

const OwnObject ownObject = OwnObjectAtLoad();

bool IsAbsolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

// The folders of LD_LIBRARY_PATH that name a place of their own: an empty entry stands for
// the current folder and a relative one for a folder below it, which may be anyone's.
// The dynamic linker takes both separators.
std::vector<std::string> LibraryPathFolders() {
    std::vector<std::string> folders;
    const char* value = std::getenv("LD_LIBRARY_PATH");
    if (!value)
        return folders;
    const std::string text = value;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find_first_of(":;", start), text.size());
        const std::string folder = text.substr(start, end - start);
        if (IsAbsolute(folder))
            folders.push_back(folder);
        start = end + 1;
    }
    return folders;
}

// The folders the dynamic linker would search for a bare name that the object of `handle`
// asks for (LD_LIBRARY_PATH as it read it at start, run paths, the system's folders), in
// its order; false when it cannot tell.
bool LinkerFolders(void* handle, std::vector<std::string>& folders) {
    Dl_serinfo size{};
    if (!handle || dlinfo(handle, RTLD_DI_SERINFOSIZE, &size) != 0)
        return false;
    // Dl_serinfo followed by its entries and their names, aligned as the structure is.
    std::vector<Dl_serinfo> buffer(size.dls_size / sizeof(Dl_serinfo) + 1);
    Dl_serinfo* info = buffer.data();
    *info = size;
    if (dlinfo(handle, RTLD_DI_SERINFO, info) != 0)
        return false;
    for (unsigned int i = 0; i < info->dls_cnt; ++i)
        folders.push_back(info->dls_serpath[i].dls_name ? info->dls_serpath[i].dls_name : "");
    return true;
}

// The folders of the dynamic linker's search for a bare name that this object asks for, as
// far as they could be told (`complete` false otherwise).
std::vector<std::string> SystemFolders(bool& complete) {
    std::vector<std::string> folders;
    void* handle = ownObject.path.empty() ? dlopen(nullptr, RTLD_LAZY)
                                          : dlopen(ownObject.path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    complete = LinkerFolders(handle, folders);
    if (handle)
        dlclose(handle);
    return folders;
}

bool IsFile(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The dynamic linker's text for a file it did not find.
std::string NotFound(const std::string& name) {
    return name + ": cannot open shared object file: No such file or directory";
}

} // namespace

std::string LibraryLoaderImpl::OwnDirectory() {
    return ownObject.directory;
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
    // The locations name places to search on other systems; here one search serves them all.
    if (location < 0 || location > 4)
        throw ResourceNotAvailableException("Unknown location specified.", Q5_HERE());
    if (name.find('/') != std::string::npos) {
        // A path is taken as it is, and a relative one would depend on whatever the working
        // directory happens to be.
        if (!IsAbsolute(name))
            throw ResourceNotAvailableException(
                "Can't load library '" + name + "': a relative path is not searched", Q5_HERE());
        if (!Load(name))
            throw ResourceNotAvailableException("Can't load library '" + name + "': " + reason_,
                                                Q5_HERE());
        return;
    }
    // The dynamic linker's own search would take an empty or relative folder of
    // LD_LIBRARY_PATH, or of a run path, against the current folder: look along it here,
    // then beside this object (its run path, which a loader interposed on dlopen hides).
    std::vector<std::string> folders = LibraryPathFolders();
    folders.push_back(OwnDirectory());
    for (const std::string& folder : folders)
        if (IsAbsolute(folder) && LoadFrom(folder, name))
            return;
    // The system's cache and folders: the linker's own search where every folder it would
    // look in is absolute, since the cache holds absolute paths only; otherwise its
    // absolute folders one by one, and no cache.
    bool complete = false;
    const std::vector<std::string> system = SystemFolders(complete);
    bool absolute = complete;
    for (const std::string& folder : system)
        absolute = absolute && IsAbsolute(folder);
    if (absolute) {
        if (Load(name))
            return;
    } else {
        for (const std::string& folder : system)
            if (IsAbsolute(folder) && LoadFrom(folder, name))
                return;
    }
    throw ResourceNotAvailableException("Can't load library '" + name +
                                            "': " + (reason_.empty() ? NotFound(name) : reason_),
                                        Q5_HERE());
    Q5_CATCH()
}

bool LibraryLoaderImpl::LoadFrom(const std::string& folder, const std::string& name) {
    const std::string path = folder + "/" + name;
    return IsFile(path) && Load(path);
}

bool LibraryLoaderImpl::Load(const std::string& file) {
    dlerror();
    module_ = dlopen(file.c_str(), LoadFlags);
    if (module_)
        return true;
    // The first reason is the one to tell: a file found but unusable says more than the
    // places searched after it.
    if (reason_.empty()) {
        const char* why = dlerror();
        reason_ = why ? why : "unknown error";
    }
    return false;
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
