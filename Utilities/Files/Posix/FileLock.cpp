// SPDX-License-Identifier: MIT
#include "Utilities/Files/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Varneth::Utilities::Files {

std::unique_ptr<FileLock> FileLock::TryTake(const std::filesystem::path& path) {
    const std::string failure = "cannot take the lock '" + path.string() + "'";
    // A holder that ends removes the file it held: a hold taken on that file in the meantime
    // holds nothing, and is taken again on the file the path now names.
    for (;;) {
        const int descriptor =
            ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), failure);
        }
        int locked;
        do {
            locked = ::flock(descriptor, LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            const int error = errno;
            ::close(descriptor);
            if (error == EWOULDBLOCK)
                return nullptr;
            throw std::system_error(error, std::generic_category(), failure);
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(descriptor, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            return std::unique_ptr<FileLock>(new FileLock(path, descriptor));
        ::close(descriptor);
    }
}

FileLock::~FileLock() {
    // Removed while still held, so that no one takes a hold on it that holds nothing.
    ::unlink(path_.c_str());
    ::close(static_cast<int>(handle_));
}

} // namespace Varneth::Utilities::Files
