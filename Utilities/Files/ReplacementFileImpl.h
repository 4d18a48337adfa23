// SPDX-License-Identifier: MIT
#pragma once
#include "Utilities/Files/ReplacementFile.h"

#include <cstdint>
#include <string>

namespace Varneth::Utilities::Files {

/// ReplacementFile's calls on one platform (Posix/, Win32/): one open file. Every failure
/// throws `std::system_error` with the text it is given and the system's reason.
class ReplacementFile::Impl {
public:
    /// Creates `path` exclusively and not through a link; null when `path` already exists
    /// (the caller tries another name).
    static std::unique_ptr<Impl> CreateNew(const std::filesystem::path& path, unsigned mode,
                                           const std::string& failure);
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    /// Closes the file when still open (it is not removed here).
    ~Impl();

    void Write(const void* data, std::size_t size, const std::string& failure);
    /// Flushes the file to the device and closes it.
    void SyncAndClose(const std::string& failure);

    /// Renames `from` over `to` and, where the platform can sync a folder, syncs `to`'s.
    static void RenameDurably(const std::filesystem::path& from, const std::filesystem::path& to,
                              const std::string& failure);

private:
    explicit Impl(std::intptr_t handle);
    std::intptr_t handle_;
};

} // namespace Varneth::Utilities::Files
