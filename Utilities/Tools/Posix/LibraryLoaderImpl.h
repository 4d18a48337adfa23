// SPDX-License-Identifier: MIT
#pragma once
#include "Utilities/Tools/LibraryLoader.h"

#include <string>

namespace Varneth::Platform::Posix {

/// Loading over dlopen, bound at once (RTLD_NOW), its symbols kept out of the global scope
/// (RTLD_LOCAL). A bare name is looked for by the dynamic linker's own search (the calling
/// object's run path, LD_LIBRARY_PATH, the system's cache and directories), then in the
/// folder of the object that links this code (OwnDirectory); a path must be absolute and
/// is loaded as it is. The system's loader is never handed a relative path.
class LibraryLoaderImpl : public Utilities::Tools::LibraryLoader::Impl {
public:
    /// Loads at once. ResourceNotAvailableException "Unknown location specified." for a
    /// location outside 0 to 4; "Can't load library '<name>': <dlerror text>" when the
    /// library is not found or cannot be bound (the text of the dynamic linker's search);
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

    void* module_ = nullptr;
};

} // namespace Varneth::Platform::Posix
