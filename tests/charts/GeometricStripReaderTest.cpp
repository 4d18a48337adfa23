// SPDX-License-Identifier: MIT
// Cutting a strip's readings by the layout's geometry, without the instrument's recognition:
// readings of a head on a ramp, the instrument starting late, cut into the strip's patches.
#include "Charts/Reading/GeometricStripReader.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace Varneth::Charts;

namespace {

// Five patches 100 units long; the scan from a quarter of a patch before the first centre to
// a quarter past the last.
constexpr int Patches = 5;
constexpr double Pitch = 100.0;
constexpr double Length = Pitch * (Patches - 1) + Pitch / 2;

std::vector<double> Centres() {
    std::vector<double> centres;
    for (int p = 0; p < Patches; ++p) {
        centres.push_back(Pitch / 4 + p * Pitch);
    }
    return centres;
}

Colour PatchColour(int p) {
    return {25.0 + 15.0 * p, p % 2 == 0 ? 30.0 : -30.0, 10.0 * p - 20.0};
}

// Where the ramp puts the head after `t` readings: 10 readings of speeding up to 4 units a
// reading, then even, then braking, as the table's ramp formula has it (running back past
// the stop).
double Ramp(double t) {
    const double ramp = 10.0, speed = 4.0;
    const double cruise = Length / speed; // readings until braking starts
    if (t <= ramp) {
        return speed * t * t / (2 * ramp);
    }
    if (t <= cruise) {
        return speed * (t - ramp / 2);
    }
    return speed * (t - ramp / 2) - speed * (t - cruise) * (t - cruise) / (2 * ramp);
}

struct Readings {
    std::vector<MeasuredPatch> samples;
    std::vector<double> positions;
};

// The readings of a head `delay` readings further on than the ramp says, each of the colour
// printed where it is, with `noise` added to L* in turn up and down.
Readings Read(double delay, double noise) {
    Readings read;
    const int count = static_cast<int>(Length / 4.0) + 40;
    double furthest = 0.0;
    for (int i = 0; i < count; ++i) {
        furthest = std::clamp(std::max(furthest, Ramp(i + delay)), 0.0, Length);
        const int patch = std::clamp(static_cast<int>(std::floor((furthest + Pitch / 4) / Pitch)),
                                     0, Patches - 1);
        MeasuredPatch sample;
        sample.lab = PatchColour(patch);
        sample.lab[0] += i % 2 == 0 ? noise : -noise;
        sample.spectrum.fill(0.1 + 0.15 * patch);
        read.samples.push_back(sample);
        // The ramp's position as the driver gives it: its low 16 bits.
        const double ramp = std::trunc(Ramp(i));
        read.positions.push_back(ramp < 0 ? ramp + 65536.0 : ramp);
    }
    return read;
}

} // namespace

TEST(GeometricStripReaderTest, FindsTheInstrumentsDelayAndTakesEachPatchsMiddleHalf) {
    struct Case {
        double delay; // readings
        double noise; // L*
    };
    // Up to three quarters of a patch late: without finding the delay, every middle half
    // would take in the next patch's readings.
    for (const Case c :
         {Case{0.0, 0.0}, Case{3.5, 0.0}, Case{12.0, 0.0}, Case{19.0, 0.0}, Case{7.0, 0.3}}) {
        SCOPED_TRACE(testing::Message() << "delay " << c.delay << ", noise " << c.noise);
        const Readings read = Read(c.delay, c.noise);
        const GeometricStripReader::Cutting cutting =
            GeometricStripReader::Cut(read.samples, read.positions, Length, Centres(), Pitch / 4);
        EXPECT_TRUE(cutting.located);
        const std::vector<GeometricStripReader::Patch>& patches = cutting.patches;
        ASSERT_EQ(patches.size(), static_cast<std::size_t>(Patches));
        for (int p = 0; p < Patches; ++p) {
            SCOPED_TRACE(p);
            const GeometricStripReader::Patch& patch = patches[p];
            // A middle half is 50 units: some 12 readings at 4 units each, fewer in the
            // first where the head was on its way before the instrument measured.
            EXPECT_GE(patch.samples, p == 0 ? GeometricStripReader::MinimumSamples : 10);
            EXPECT_LT(DeltaE00(patch.lab, PatchColour(p)), c.noise / 4 + 1e-6);
            EXPECT_NEAR(patch.spectrum[17], 0.1 + 0.15 * p, 1e-9);
            EXPECT_LT(patch.spread, c.noise + 1e-6);
            if (c.noise > 0) {
                EXPECT_GT(patch.spread, c.noise / 4);
            }
        }
    }
}

TEST(GeometricStripReaderTest, AMiddleHalfTooShortForTheReadingsHasTooFewOfThem) {
    const Readings read = Read(0.0, 0.0);
    // Middle halves of 6 units where the head covers 4 a reading.
    const std::vector<GeometricStripReader::Patch> patches =
        GeometricStripReader::Cut(read.samples, read.positions, Length, Centres(), 3.0).patches;
    ASSERT_EQ(patches.size(), static_cast<std::size_t>(Patches));
    for (int p = 1; p < Patches - 1; ++p) {
        EXPECT_LT(patches[p].samples, GeometricStripReader::MinimumSamples) << p;
    }
}

TEST(GeometricStripReaderTest, ReadingsThatDoNotChangeAlongTheStripLocateNoPatch) {
    // The instrument over even paper, or out of the head: every reading alike.
    const Readings strip = Read(4.0, 0.0);
    Readings even = strip;
    for (MeasuredPatch& sample : even.samples) {
        sample.lab = PatchColour(2);
    }
    EXPECT_FALSE(
        GeometricStripReader::Cut(even.samples, even.positions, Length, Centres(), Pitch / 4)
            .located);
    // One patch apart from the others is enough to find where they lie.
    for (std::size_t i = 0; i < even.samples.size(); ++i) {
        if (strip.samples[i].lab == PatchColour(3)) {
            even.samples[i].lab = PatchColour(3);
        }
    }
    EXPECT_TRUE(
        GeometricStripReader::Cut(even.samples, even.positions, Length, Centres(), Pitch / 4)
            .located);
}
