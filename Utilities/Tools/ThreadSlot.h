// SPDX-License-Identifier: MIT
#pragma once
#include <memory>

namespace Varneth::Utilities::Tools {

/// One pointer for each thread, null until the thread sets it, and a function that a thread
/// runs on its pointer when it ends. One implementation per operating system, linked in: a
/// POSIX thread key, a Windows fiber-local slot. Unlike a thread_local object with a
/// destructor, it does not keep the library that holds it loaded past its unloading.
class ThreadSlot {
public:
    using Release = void (*)(void* value);

    /// `release` runs on an ending thread whose pointer is not null, with that pointer. When
    /// the system has no slot left, the slot is not Usable: Set fails.
    explicit ThreadSlot(Release release) noexcept;
    /// Once it has returned, no release runs any more (on Windows it may run the release of
    /// values still set before it returns); what the pointers still set point to is the
    /// owner's to free.
    ~ThreadSlot();
    ThreadSlot(const ThreadSlot&) = delete;
    ThreadSlot& operator=(const ThreadSlot&) = delete;

    bool Usable() const noexcept;
    /// The calling thread's pointer.
    void* Get() const noexcept;
    /// Sets the calling thread's pointer; false when the slot is not usable or the system
    /// could not keep the value.
    bool Set(void* value) noexcept;

private:
    struct Native;
    std::unique_ptr<Native> native_;
};

} // namespace Varneth::Utilities::Tools
