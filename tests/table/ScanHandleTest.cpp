// SPDX-License-Identifier: MIT
#include "q5TableExceptions.h"
#include "q5TableScanHandle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Varneth::DeviceDriver::Q5T::q5TableScanHandle;
using Varneth::Utilities::Exceptions::ResourceException;

namespace {

struct Ramp {
    uint32_t a, b;
    uint16_t c;
    double period;
};

struct Sample {
    uint32_t index;
    uint16_t distance;
};

struct PositionCase {
    const char* what;
    Ramp ramp;
    std::vector<Sample> samples;
};

// The computations touch neither the table nor the instrument.
q5TableScanHandle Detached() {
    return q5TableScanHandle({});
}

} // namespace

TEST(ScanHandle, SamplePositionsFollowTheRampPhases) {
    const std::vector<PositionCase> cases = {
        {"200 ms up, cruise to 1800 ms at 1600 units/s, 2.5 ms samples",
         {200, 1800, 160, 2.5},
         {{0, 0},        // at rest
          {40, 40},      // half way up: (0.1 / 0.2) x 0.1 x 1600 / 2
          {80, 160},     // top speed reached exactly at t1 (still accelerating)
          {81, 164},     // cruising: (0.2025 - 0.1) x 1600
          {720, 2720},   // last cruising sample
          {800, 2880},   // stopped: the whole move, 1600 x 1.8
          {880, 2720}}}, // past the stop the braking formula runs on unclamped
        {"no acceleration time: only sample 0 is in the first phase",
         {0, 1000, 160, 2.5},
         {{0, 0}, {1, 3}, {2, 7}}}, // (0.0025 - 5e-13) x 1600 truncates to 3
        {"distances below zero keep their low 16 bits",
         {100, 100, 100, 100.0},
         {{1, 50}, {10, uint16_t(65536 - 3100)}}},
    };
    for (const PositionCase& c : cases) {
        auto handle = Detached();
        handle.SetScanCharacteristics(c.ramp.a, c.ramp.b, c.ramp.c, c.ramp.period);
        const uint32_t count = c.samples.back().index + 1;
        const std::vector<uint16_t> positions = handle.CalculatePatchPositionVector(count);
        ASSERT_EQ(positions.size(), count) << c.what;
        for (const Sample& s : c.samples)
            EXPECT_EQ(positions[s.index], s.distance) << c.what << ", sample " << s.index;
    }
}

TEST(ScanHandle, SampleTimeThatIsNoNumberFailsTheComputation) {
    auto handle = Detached();
    handle.SetScanCharacteristics(200, 1800, 160, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(handle.CalculatePatchPositionVector(0).empty());
    try {
        handle.CalculatePatchPositionVector(5);
        FAIL() << "no failure";
    } catch (const ScanException& e) {
        EXPECT_STREQ(e.what(), "invalid ramp data for position vector calculation.");
    }
}

TEST(ScanHandle, CountedScanAsksForTheNextMultipleOfTenAbove) {
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 10}, {9, 10}, {30, 40}, {880, 890}};
    for (const auto& [count, asked] : cases)
        EXPECT_EQ(q5TableScanHandle::CountedScanLength(count), asked) << count;
}

TEST(ScanHandle, UnknownRecognitionModeIsRefused) {
    auto handle = Detached();
    for (uint8_t mode : {3, 255}) {
        try {
            handle.CorrectSamples(mode);
            FAIL() << "mode " << int(mode) << " accepted";
        } catch (const ResourceException& e) {
            EXPECT_STREQ(e.what(), "No patch recognition specified.");
        }
    }
}
