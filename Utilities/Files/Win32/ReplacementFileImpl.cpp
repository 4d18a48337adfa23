// SPDX-License-Identifier: MIT
#include "Utilities/Files/ReplacementFileImpl.h"

#include <system_error>
#include <windows.h>

namespace Varneth::Utilities::Files {

namespace {

[[noreturn]] void Fail(DWORD error, const std::string& failure) {
    throw std::system_error(static_cast<int>(error), std::system_category(), failure);
}

HANDLE AsHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

ReplacementFile::Impl::Impl(std::intptr_t handle) : handle_(handle) {}

ReplacementFile::Impl::~Impl() {
    if (AsHandle(handle_) != INVALID_HANDLE_VALUE)
        CloseHandle(AsHandle(handle_));
}

std::unique_ptr<ReplacementFile::Impl>
ReplacementFile::Impl::CreateNew(const std::filesystem::path& path, unsigned /*mode*/,
                                 const std::string& failure) {
    // CREATE_NEW fails on any existing name, a link included; the reparse flag keeps a
    // link made in between from being followed. Shared for writing, as a POSIX file is:
    // a writer that takes only a file name may fill the file at Path().
    const HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
            return nullptr;
        Fail(error, failure);
    }
    return std::unique_ptr<Impl>(new Impl(reinterpret_cast<std::intptr_t>(handle)));
}

void ReplacementFile::Impl::Write(const void* data, std::size_t size, const std::string& failure) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(AsHandle(handle_), bytes, chunk, &written, nullptr))
            Fail(GetLastError(), failure);
        bytes += written;
        size -= written;
    }
}

void ReplacementFile::Impl::SyncAndClose(const std::string& failure) {
    const HANDLE handle = AsHandle(handle_);
    const bool flushed = FlushFileBuffers(handle) != 0;
    const DWORD error = GetLastError();
    handle_ = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
    CloseHandle(handle);
    if (!flushed)
        Fail(error, failure);
}

void ReplacementFile::Impl::RenameDurably(const std::filesystem::path& from,
                                          const std::filesystem::path& to,
                                          const std::string& failure) {
    // Windows has no folder to sync: the write-through rename is its durable form. A target
    // that another writer is renaming or a reader holds open refuses the rename for a
    // moment (access denied, sharing violation): try again for up to a second.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return;
        const DWORD error = GetLastError();
        const bool busy = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
        if (!busy || attempt == 100)
            Fail(error, failure);
        Sleep(10);
    }
}

} // namespace Varneth::Utilities::Files
