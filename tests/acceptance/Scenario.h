// SPDX-License-Identifier: MIT
#pragma once
// A host's view of the simulated table: the library through its C API, the world through
// q5sim. Every scenario starts from a freshly loaded library in the default world, with a
// state folder of its own.
#include "../support/TemporaryStateFolder.h"
#include "ostrel.h"
#include "q5sim.h"
#include "q5table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

class Scenario : public ::testing::Test {
protected:
    // Before the library is reset in SetUp, after it is in TearDown.
    TemporaryStateFolder stateFolder_;

    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }

    static void ResetAll() {
        // The library first: the table it holds open belongs to the old world. The
        // process-wide flag is the host's to clear.
        Q5_SetOption("Q5TUseableWithoutQ5", "no");
        Q5_SetOption("Reset", "All");
        q5sim_reset();
    }

    static std::string Option(const char* key) { return Q5_GetOption(key); }
    static std::string LastError() { return Option("LastError"); }
    static int SetOption(const char* key, const std::string& value) {
        return Q5_SetOption(key, value.c_str());
    }

    /// Where the head of `table` is, in millimetres.
    static std::pair<double, double> Head(int table = 0) {
        double x = NAN, y = NAN;
        EXPECT_EQ(q5sim_head_position(table, &x, &y), 0);
        return {x, y};
    }

    /// Where homing brings the head, in millimetres.
    static std::pair<double, double> Home() {
        std::pair<double, double> home;
        q5sim_home_position(&home.first, &home.second);
        return home;
    }

    static double DeltaE(const float a[3], const float b[3]) {
        return std::sqrt(std::pow(double(a[0]) - b[0], 2) + std::pow(double(a[1]) - b[1], 2) +
                         std::pow(double(a[2]) - b[2], 2));
    }

    /// The instrument SDK's colour options for CIELAB D50/2°.
    static void SelectLab() {
        ASSERT_EQ(Q5_SetOption("ColorSpaceDescription.Type", "CIELab"), 0);
        ASSERT_EQ(Q5_SetOption("Colorimetric.Illumination", "D50"), 0);
        ASSERT_EQ(Q5_SetOption("Colorimetric.Observer", "TwoDegree"), 0);
    }

    static std::vector<float> Spectrum(int index) {
        std::vector<float> s(36, NAN);
        EXPECT_EQ(Q5_GetSpectrum(s.data(), index), 0) << "sample " << index;
        return s;
    }
};
