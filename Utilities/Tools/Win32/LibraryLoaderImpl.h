// SPDX-License-Identifier: MIT
#pragma once
#include "Utilities/Tools/LibraryLoader.h"

#include <string>

struct HINSTANCE__;

namespace Varneth::Platform::Win32 {

/// Loading over LoadLibraryExA. The library is looked for in the application's folder,
/// System32 and the folders the process added (AddDllDirectory), never in the current
/// directory or along PATH, so that a stray "ostrel.dll" in the host's working folder is
/// never what the library binds to.
class LibraryLoaderImpl : public Utilities::Tools::LibraryLoader::Impl {
public:
    /// Loads at once. ResourceNotAvailableException "Unknown location specified." for a
    /// location outside 0 to 4; "Can't load library '<name>': <GetLastError code in decimal>"
    /// when the library is not found or cannot be loaded.
    LibraryLoaderImpl(const std::string& name, int location);
    ~LibraryLoaderImpl() override;
    LibraryLoaderImpl(const LibraryLoaderImpl&) = delete;
    LibraryLoaderImpl& operator=(const LibraryLoaderImpl&) = delete;

    /// The full file name of the loaded module (at most 260 characters); empty when none.
    std::string GetLibraryPath() const override;
    /// ResourceNotAvailableException "No module available." when nothing is loaded.
    void* doResolve(const std::string& name) override;

private:
    void LookForLibrary(const std::string& name, int location);

    HINSTANCE__* module_ = nullptr;
};

} // namespace Varneth::Platform::Win32
