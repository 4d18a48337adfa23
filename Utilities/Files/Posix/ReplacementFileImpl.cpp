// SPDX-License-Identifier: MIT
#include "Utilities/Files/ReplacementFileImpl.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace Varneth::Utilities::Files {

namespace {

[[noreturn]] void Fail(int error, const std::string& failure) {
    throw std::system_error(error, std::generic_category(), failure);
}

void Sync(int descriptor, const std::string& failure) {
    while (::fsync(descriptor) != 0) {
        // Folders of some file systems cannot be synced; their renames are as durable as
        // they get.
        if (errno == EINVAL || errno == EROFS)
            return;
        if (errno != EINTR)
            Fail(errno, failure);
    }
}

} // namespace

ReplacementFile::Impl::Impl(std::intptr_t handle) : handle_(handle) {}

ReplacementFile::Impl::~Impl() {
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
}

std::unique_ptr<ReplacementFile::Impl>
ReplacementFile::Impl::CreateNew(const std::filesystem::path& path, unsigned mode,
                                 const std::string& failure) {
    const int descriptor =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
               static_cast<mode_t>(mode));
    if (descriptor < 0) {
        if (errno == EEXIST)
            return nullptr;
        Fail(errno, failure);
    }
    return std::unique_ptr<Impl>(new Impl(descriptor));
}

void ReplacementFile::Impl::Write(const void* data, std::size_t size, const std::string& failure) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(static_cast<int>(handle_), bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno, failure);
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

void ReplacementFile::Impl::SyncAndClose(const std::string& failure) {
    const int descriptor = static_cast<int>(handle_);
    Sync(descriptor, failure);
    handle_ = -1;
    // A close that fails may have lost written bytes (NFS reports them here).
    if (::close(descriptor) != 0 && errno != EINTR)
        Fail(errno, failure);
}

void ReplacementFile::Impl::RenameDurably(const std::filesystem::path& from,
                                          const std::filesystem::path& to,
                                          const std::string& failure) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        Fail(errno, failure);
    const std::filesystem::path folder =
        to.has_parent_path() ? to.parent_path() : std::filesystem::path(".");
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        Fail(errno, failure + ": cannot open its folder to sync it");
    try {
        Sync(descriptor, failure + ": cannot sync its folder");
    } catch (...) {
        ::close(descriptor);
        throw;
    }
    ::close(descriptor);
}

} // namespace Varneth::Utilities::Files
