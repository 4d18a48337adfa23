// SPDX-License-Identifier: MIT
#include "Utilities/Tools/DateTime.h"
#include "Utilities/Tools/Clock.h"

#include "World.h"

#include <gtest/gtest.h>

using Varneth::Utilities::Tools::Clock;
using Varneth::Utilities::Tools::DateTime;

TEST(DateTime, HoldsTheCalendarTimeOfItsLastReading) {
    q5sim::World::Reset();
    const uint32_t start = q5sim::SimClock::CalendarStart;
    ASSERT_EQ(Clock::CalendarTime(), start);

    DateTime taken;
    EXPECT_EQ(taken.GetTime(), start);
    Clock::Sleep(2500);
    EXPECT_EQ(taken.GetTime(), start) << "a reading must not follow the clock on its own";
    EXPECT_EQ(DateTime().GetTime(), start + 2);

    taken.Update();
    EXPECT_EQ(taken.GetTime(), start + 2);
    Clock::Sleep(600);
    taken.Update();
    EXPECT_EQ(taken.GetTime(), start + 3);
}
