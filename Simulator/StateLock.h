// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace q5sim {

/// One process's hold on a state folder, as a claimed USB interface is one process's hold
/// on a device: the folder's file FileName is locked while the hold lasts and names the
/// holder for whoever finds it held. The system lets go of the lock when the process ends,
/// however it ends (SIGKILL included), so a hold never outlives its process.
///
/// A process takes the hold on one folder once (a second Take of a folder the process holds
/// is not supported: the POSIX lock belongs to the process, not to the object). Two halves:
/// Posix/ (fcntl record locks) and Win32/ (LockFileEx).
class StateLock {
public:
    static constexpr const char* FileName = "world.lock";

    /// Takes the hold on `folder`, made (only its owner may enter it) when missing. Null
    /// when another process holds it, with `holder` naming it ("process 4242 (q5t)", or
    /// "another process" when it has not said), or when the folder or its file cannot be
    /// used, with `error` saying why (`holder` empty).
    static std::unique_ptr<StateLock> Take(const std::string& folder, std::string& holder,
                                           std::string& error);
    /// Lets go of the hold.
    ~StateLock();
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;

private:
    explicit StateLock(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_;
};

} // namespace q5sim
