// SPDX-License-Identifier: MIT
#include "Utilities/Files/FileLock.h"

#include <system_error>
#include <windows.h>

namespace Varneth::Utilities::Files {

std::unique_ptr<FileLock> FileLock::TryTake(const std::filesystem::path& path) {
    // Opened unshared: a second open fails while this one lasts, and the system deletes the
    // file when the last handle closes, the holder's end included.
    const HANDLE handle =
        ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A file being deleted refuses to be opened: its holder is just ending.
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED)
            return nullptr;
        throw std::system_error(static_cast<int>(error), std::system_category(),
                                "cannot take the lock '" + path.string() + "'");
    }
    return std::unique_ptr<FileLock>(new FileLock(path, reinterpret_cast<std::intptr_t>(handle)));
}

FileLock::~FileLock() {
    ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

} // namespace Varneth::Utilities::Files
