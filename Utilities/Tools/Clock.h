// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

namespace Varneth::Utilities::Tools {

/// The library's only view of time. Which implementation is linked decides between the
/// operating system's clock (the product) and the simulated world's clock (the simulated
/// table, where time is virtual unless real time is asked for).
class Clock {
public:
    /// Milliseconds since an arbitrary start; wraps around after about 49 days.
    static uint32_t TickCount();
    /// Blocks the calling thread for the given milliseconds.
    static void Sleep(uint32_t milliseconds);
    /// Seconds since 1970-01-01 00:00 UTC.
    static uint32_t CalendarTime();
};

} // namespace Varneth::Utilities::Tools
