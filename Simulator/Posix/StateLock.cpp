// SPDX-License-Identifier: MIT
#include "StateLock.h"

#include "HostProcess.h"
#include "WorldState.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace q5sim {

namespace {

// What the holder wrote into the file: its name, or nothing yet.
std::string HolderOf(int descriptor) {
    char text[256] = {};
    const ssize_t read = ::pread(descriptor, text, sizeof text - 1, 0);
    std::string holder(text, read > 0 ? size_t(read) : 0);
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\0'))
        holder.pop_back();
    return holder.empty() ? "another process" : holder;
}

} // namespace

std::unique_ptr<StateLock> StateLock::Take(const std::string& folder, std::string& holder,
                                           std::string& error) {
    holder.clear();
    if (!WorldState::MakeFolder(folder, error))
        return nullptr;
    const std::string path = folder + "/" + FileName;
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    // A record lock of the whole file: it belongs to the process and ends with it.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(descriptor, F_SETLK, &whole) != 0) {
        const int cause = errno;
        if (cause == EACCES || cause == EAGAIN)
            holder = HolderOf(descriptor);
        else
            error = "cannot lock " + path + ": " + std::strerror(cause);
        ::close(descriptor);
        return nullptr;
    }
    std::unique_ptr<StateLock> lock(new StateLock(descriptor));
    const std::string identity = HostProcess::Identity() + "\n";
    // Naming the holder is a courtesy: a hold whose name could not be written still holds.
    const bool named =
        ::ftruncate(descriptor, 0) == 0 &&
        ::pwrite(descriptor, identity.data(), identity.size(), 0) == ssize_t(identity.size());
    (void)named;
    return lock;
}

StateLock::~StateLock() {
    ::close(static_cast<int>(handle_));
}

} // namespace q5sim
