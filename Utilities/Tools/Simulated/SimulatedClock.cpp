// SPDX-License-Identifier: MIT
// The simulated world's clock, for the simulated-table build: virtual time unless the world
// runs in real time.
#include "Utilities/Tools/Clock.h"

#include "World.h"

namespace Varneth::Utilities::Tools {

uint32_t Clock::TickCount() {
    return static_cast<uint32_t>(q5sim::World::Get().Clock().NowMs());
}

void Clock::Sleep(uint32_t milliseconds) {
    q5sim::World::Get().Clock().AdvanceUs(uint64_t(milliseconds) * 1000u);
}

uint32_t Clock::CalendarTime() {
    return q5sim::World::Get().Clock().CalendarTime();
}

} // namespace Varneth::Utilities::Tools
