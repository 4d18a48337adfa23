// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

namespace q5sim {

/// The simulated world's clock. Time is virtual by default: it moves only when something in
/// the world waits (a converter poll, a sleep of the library, an instrument measuring), so a
/// whole calibration and scan runs in milliseconds. In real-time mode every advance also
/// waits that long for real, for demonstrations.
class SimClock {
public:
    /// Microseconds since the world was created.
    uint64_t NowUs() const { return nowUs_; }
    uint64_t NowMs() const { return nowUs_ / 1000; }
    void AdvanceUs(uint64_t us);
    void AdvanceMs(double ms);
    /// Moves to `us` when that lies ahead; never back.
    void AdvanceTo(uint64_t us);
    /// Sets the time of a world brought back from a saved state, without waiting.
    void Restore(uint64_t us) { nowUs_ = us; }
    void SetRealTime(bool realTime) { realTime_ = realTime; }
    bool IsRealTime() const { return realTime_; }
    /// Seconds since 1970-01-01 00:00 UTC: a fixed start (2026-01-01) plus the elapsed time.
    uint32_t CalendarTime() const;

    static constexpr uint32_t CalendarStart = 1767225600u;

private:
    uint64_t nowUs_ = 0;
    bool realTime_ = false;
};

} // namespace q5sim
