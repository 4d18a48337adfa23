// SPDX-License-Identifier: MIT
#pragma once
#include <atomic>

namespace Varneth::Charts {

/// A request to stop, made by the caller: from another thread, a signal handler or a
/// callback of the library. The library never catches a signal itself; it looks at the
/// request after every call of the driver, between strips and while it waits for a taught
/// patch, and then stops with ChartError (Kind::Interrupted), keeping what it has written.
/// The driver call running when the request comes ends as usual.
class InterruptRequest {
public:
    /// Lock-free, so safe from a signal handler.
    void Request() noexcept { requested_.store(true); }
    void Clear() noexcept { requested_.store(false); }
    bool Requested() const noexcept { return requested_.load(); }

private:
    static_assert(std::atomic<bool>::is_always_lock_free);
    std::atomic<bool> requested_{false};
};

} // namespace Varneth::Charts
