// SPDX-License-Identifier: MIT
#include "StateLock.h"

#include "HostProcess.h"
#include "WorldState.h"

#include <filesystem>
#include <windows.h>

namespace q5sim {

namespace {

// The lock covers one byte far beyond the holder's name: Windows locks are mandatory, and
// the name must stay readable for whoever finds the folder held.
constexpr DWORD LockOffsetHigh = 1;

HANDLE AsHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

std::string HolderOf(HANDLE file) {
    char text[256] = {};
    DWORD read = 0;
    OVERLAPPED from{};
    if (!ReadFile(file, text, sizeof text - 1, &read, &from))
        read = 0;
    std::string holder(text, read);
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\r'))
        holder.pop_back();
    return holder.empty() ? "another process" : holder;
}

std::string SystemText(DWORD code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message(text ? text : "", length);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(code) : message;
}

} // namespace

std::unique_ptr<StateLock> StateLock::Take(const std::string& folder, std::string& holder,
                                           std::string& error) {
    holder.clear();
    if (!WorldState::MakeFolder(folder, error))
        return nullptr;
    const std::filesystem::path path = std::filesystem::u8path(folder) / FileName;
    // Never through a link; readable and writable by others, so that they can find the
    // holder's name.
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = "cannot open " + path.u8string() + ": " + SystemText(GetLastError());
        return nullptr;
    }
    OVERLAPPED at{};
    at.OffsetHigh = LockOffsetHigh;
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD cause = GetLastError();
        if (cause == ERROR_LOCK_VIOLATION || cause == ERROR_IO_PENDING)
            holder = HolderOf(file);
        else
            error = "cannot lock " + path.u8string() + ": " + SystemText(cause);
        CloseHandle(file);
        return nullptr;
    }
    std::unique_ptr<StateLock> lock(new StateLock(reinterpret_cast<std::intptr_t>(file)));
    const std::string identity = HostProcess::Identity() + "\n";
    DWORD written = 0;
    // Naming the holder is a courtesy: a hold whose name could not be written still holds.
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 && SetEndOfFile(file))
        WriteFile(file, identity.data(), DWORD(identity.size()), &written, nullptr);
    return lock;
}

StateLock::~StateLock() {
    // Closing the handle ends the lock.
    CloseHandle(AsHandle(handle_));
}

} // namespace q5sim
