// SPDX-License-Identifier: MIT
#include "q5DeviceMessageSlot.h"

#include <gtest/gtest.h>

#include <string>

using Varneth::DeviceDriver::Q5T::q5DeviceMessageSlot;

namespace {

TEST(DeviceMessageSlot, KeepsWhichInstrumentsWentAwayUntilTaken) {
    q5DeviceMessageSlot slot;
    slot.Publish(5, "72002");
    slot.Publish(1, nullptr);
    EXPECT_FALSE(slot.TakeGone("72002")) << "only message 1 says an instrument went away";

    slot.Publish(1, "72001");
    slot.Publish(1, "72002");
    slot.Publish(1, "72002");
    EXPECT_TRUE(slot.TakeGone("72002"));
    EXPECT_FALSE(slot.TakeGone("72002")) << "taken: every kept message is forgotten";

    slot.Publish(1, "72001");
    EXPECT_FALSE(slot.TakeGone("72002"));
    EXPECT_FALSE(slot.TakeGone("72001")) << "forgotten by the take before, though not asked";
}

TEST(DeviceMessageSlot, AFloodOfTextsCountsAsGoneSinceTheOneAskedForMayBeAmongTheDropped) {
    q5DeviceMessageSlot slot;
    for (size_t i = 0; i < q5DeviceMessageSlot::Capacity; ++i)
        slot.Publish(1, std::to_string(i).c_str());
    EXPECT_FALSE(slot.TakeGone("72002")) << "all kept, none of them it";
    for (size_t i = 0; i <= q5DeviceMessageSlot::Capacity; ++i)
        slot.Publish(1, std::to_string(i).c_str());
    EXPECT_TRUE(slot.TakeGone("72002"));
    EXPECT_FALSE(slot.TakeGone("72002"));
}

} // namespace
