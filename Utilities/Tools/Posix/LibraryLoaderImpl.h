// SPDX-License-Identifier: MIT
#pragma once
#include "Utilities/Tools/LibraryLoader.h"

#include <string>

namespace Varneth::Platform::Posix {

/// Loading over dlopen, bound at once (RTLD_NOW), its symbols kept out of the global scope
/// (RTLD_LOCAL). A bare name is looked for in the absolute folders of LD_LIBRARY_PATH (empty
/// and relative entries, which the dynamic linker takes against the current folder, are
/// skipped), then in the folder of the object that links this code (OwnDirectory), then
/// in the system's cache and folders: by the dynamic linker's own search when every folder
/// of it is absolute, else in its absolute folders alone. A path must be absolute and is
/// loaded as it is. The system's loader is handed absolute paths only, or a bare name whose
/// search cannot reach the current folder.
class LibraryLoaderImpl : public Utilities::Tools::LibraryLoader::Impl {
public:
    /// Loads at once. ResourceNotAvailableException "Unknown location specified." for a
    /// location outside 0 to 4; "Can't load library '<name>': <reason>" when the library is
    /// not found or cannot be bound, the reason being dlerror's text for the first file
    /// found that could not be loaded, else the dynamic linker's text for a file not found;
    /// "Can't load library '<name>': a relative path is not searched" for a relative path.
    LibraryLoaderImpl(const std::string& name, int location);
    ~LibraryLoaderImpl() override;
    LibraryLoaderImpl(const LibraryLoaderImpl&) = delete;
    LibraryLoaderImpl& operator=(const LibraryLoaderImpl&) = delete;

    std::string GetLibraryPath() const override;
    /// The absolute folder of the library (or program) this code is linked into, found
    /// once while it was being loaded; empty when it could not be told.
    static std::string OwnDirectory();
    /// ResourceNotAvailableException "No module available." when nothing is loaded.
    void* doResolve(const std::string& name) override;

private:
    void LookForLibrary(const std::string& name, int location);
    /// Loads `folder`/`name` when it is a file.
    bool LoadFrom(const std::string& folder, const std::string& name);
    /// Loads `file` (an absolute path, or a bare name for the linker's search); on failure
    /// keeps dlerror's text in `reason_` unless an earlier one is there.
    bool Load(const std::string& file);

    void* module_ = nullptr;
    std::string reason_;
};

} // namespace Varneth::Platform::Posix
