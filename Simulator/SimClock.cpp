// SPDX-License-Identifier: MIT
#include "SimClock.h"

#include <chrono>
#include <thread>

namespace q5sim {

void SimClock::AdvanceUs(uint64_t us) {
    nowUs_ += us;
    if (realTime_ && us > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(us));
}

void SimClock::AdvanceMs(double ms) {
    if (ms > 0)
        AdvanceUs(static_cast<uint64_t>(ms * 1000.0 + 0.5));
}

void SimClock::AdvanceTo(uint64_t us) {
    if (us > nowUs_)
        AdvanceUs(us - nowUs_);
}

uint32_t SimClock::CalendarTime() const {
    return CalendarStart + static_cast<uint32_t>(nowUs_ / 1000000u);
}

} // namespace q5sim
