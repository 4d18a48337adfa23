// SPDX-License-Identifier: MIT
#pragma once
#include <memory>

namespace Varneth::Utilities::Tools {

/// A mutex that the thread holding it may take again (each Lock needs its Unlock). One
/// implementation per operating system, linked in: the C++ library's recursive mutex on
/// POSIX, a critical section on Windows, whose C++ library may have no mutex at all.
/// Neither operation fails: a mutex that cannot be taken ends the process.
class RecursiveMutex {
public:
    RecursiveMutex();
    /// Must not be held by any thread.
    ~RecursiveMutex();
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    /// Blocks until the calling thread holds the mutex.
    void Lock() noexcept;
    /// Releases one Lock of the calling thread, which must hold the mutex.
    void Unlock() noexcept;

private:
    struct Native;
    std::unique_ptr<Native> native_;
};

/// Holds a RecursiveMutex for its lifetime.
class RecursiveMutexLock {
public:
    explicit RecursiveMutexLock(RecursiveMutex& mutex) noexcept : mutex_(mutex) { mutex_.Lock(); }
    ~RecursiveMutexLock() { mutex_.Unlock(); }
    RecursiveMutexLock(const RecursiveMutexLock&) = delete;
    RecursiveMutexLock& operator=(const RecursiveMutexLock&) = delete;

private:
    RecursiveMutex& mutex_;
};

} // namespace Varneth::Utilities::Tools
