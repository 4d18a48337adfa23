// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>

namespace Varneth::Utilities::Files {

/// An exclusive hold on a lock file, which processes and threads that write one file take
/// before they write it, so that a second writer is refused instead of racing the first.
/// The system releases the hold when the holder ends in any way (killed too), so a lock
/// file left behind holds nothing. The lock file is created when missing, never through a
/// link, and removed again when the hold ends.
///
/// Failures throw `std::system_error` whose text names the lock file and the system's
/// reason. Not thread-safe: one holder per object; holds of one lock file by two objects
/// exclude each other also within one process.
class FileLock {
public:
    /// The hold on `path`, taken without waiting; null while another holder has it. The
    /// folder must exist.
    static std::unique_ptr<FileLock> TryTake(const std::filesystem::path& path);
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    /// Removes the lock file and ends the hold.
    ~FileLock();

    const std::filesystem::path& Path() const { return path_; }

private:
    FileLock(std::filesystem::path path, std::intptr_t handle)
        : path_(std::move(path)), handle_(handle) {}

    std::filesystem::path path_;
    std::intptr_t handle_;
};

} // namespace Varneth::Utilities::Files
