#pragma once
#include "Utilities/Tools/LibraryLoader.h"

#include <string>

namespace Varneth::Platform::Posix {

/// Loading over dlopen: the library is looked for by the dynamic linker's own search (the
/// caller's run path, LD_LIBRARY_PATH, the system's directories) and bound at once
/// (RTLD_NOW), its symbols kept out of the global scope (RTLD_LOCAL).
class LibraryLoaderImpl : public Utilities::Tools::LibraryLoader::Impl {
public:
    /// Loads at once. ResourceNotAvailableException "Unknown location specified." for a
    /// location outside 0 to 4; "Can't load library '<name>': <dlerror text>" when the
    /// library is not found or cannot be bound.
    LibraryLoaderImpl(const std::string& name, int location);
    ~LibraryLoaderImpl() override;
    LibraryLoaderImpl(const LibraryLoaderImpl&) = delete;
    LibraryLoaderImpl& operator=(const LibraryLoaderImpl&) = delete;

    std::string GetLibraryPath() const override;
    /// ResourceNotAvailableException "No module available." when nothing is loaded.
    void* doResolve(const std::string& name) override;

private:
    void LookForLibrary(const std::string& name, int location);

    void* module_ = nullptr;
};

} // namespace Varneth::Platform::Posix
