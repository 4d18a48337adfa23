// SPDX-License-Identifier: MIT
// q5t measure as a process: a spot reading of a chart patch, averaged, with its spectrum,
// and the refusal to measure uncalibrated.
#include "Output/Numbers.h"
#include "Q5tFixture.h"
#include "q5sim.h"

#include <cmath>
#include <cstdio>
#include <sstream>

using Varneth::Tools::q5t::FormatFixed;

namespace {

struct Patch {
    double x = 0.0;
    double y = 0.0;
    float lab[3] = {};
    float spectrum[36] = {};
};

Patch ChartPatch(int row, int column) {
    Patch patch;
    EXPECT_EQ(q5sim_chart_patch_centre(0, row, column, &patch.x, &patch.y), 0);
    EXPECT_EQ(q5sim_chart_patch_lab(0, row, column, patch.lab), 0);
    EXPECT_EQ(q5sim_chart_patch_spectrum(0, row, column, patch.spectrum), 0);
    return patch;
}

// CIE L* of a luminance factor Y (white = 100).
double Lightness(double y) {
    const double t = y / 100.0;
    const double f = t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
    return 116.0 * f - 16.0;
}

} // namespace

class MeasureTest : public Q5tFixture {};

TEST_F(MeasureTest, ReadsAChartPatchAfterCalibrating) {
    // Row 1, column 4: a dark red, a colour with distinct densities.
    const Patch patch = ChartPatch(1, 4);
    const ProcessResult measured =
        RunQ5t({"measure", "--calibrate", "--at", FormatFixed(patch.x, 2), FormatFixed(patch.y, 2),
                "--average", "3", "--spectrum", "--json"});
    ASSERT_EQ(measured.exitCode, 0) << measured.err;
    const nlohmann::json reading = ParseJson(measured.out);
    EXPECT_NEAR(reading["position"]["x"].get<double>(), patch.x, 0.1);
    EXPECT_NEAR(reading["position"]["y"].get<double>(), patch.y, 0.1);
    EXPECT_EQ(reading["position"]["unit"], "mm");
    EXPECT_EQ(reading["readings"], 3);
    EXPECT_EQ(reading["calibrated"], true);
    EXPECT_LT(reading["spread_de"].get<double>(), 0.01);
    const char* const lab[3] = {"L", "a", "b"};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(reading["lab"][lab[k]].get<double>(), patch.lab[k], 0.5) << lab[k];
    }
    EXPECT_NEAR(Lightness(reading["xyz"]["Y"].get<double>()), reading["lab"]["L"].get<double>(),
                0.01);
    const nlohmann::json& spectrum = reading["spectrum"];
    EXPECT_EQ(spectrum["start_nm"], 380);
    EXPECT_EQ(spectrum["step_nm"], 10);
    ASSERT_EQ(spectrum["values"].size(), 36u);
    for (int band = 0; band < 36; ++band) {
        EXPECT_NEAR(spectrum["values"][band].get<double>(), patch.spectrum[band], 0.005) << band;
    }
    // A red absorbs green and blue: its magenta and yellow densities lead.
    const nlohmann::json& densities = reading["densities"];
    EXPECT_GT(densities["magenta"].get<double>(), densities["cyan"].get<double>());
    EXPECT_GT(densities["yellow"].get<double>(), densities["cyan"].get<double>());
    EXPECT_TRUE(densities["selected"] == "magenta" || densities["selected"] == "yellow");
}

TEST_F(MeasureTest, TextFormOfANeutralPatch) {
    // Row 0, column 1: the 18 % grey, whose four densities are all -log10(0.18).
    const Patch patch = ChartPatch(0, 1);
    const ProcessResult measured = RunQ5t(
        {"measure", "--calibrate", "--at", FormatFixed(patch.x, 2), FormatFixed(patch.y, 2)});
    ASSERT_EQ(measured.exitCode, 0) << measured.err;
    std::istringstream lines(measured.out);
    std::string position, readings, lab, xyz, densities, rest;
    for (std::string* line : {&position, &readings, &lab, &xyz, &densities}) {
        ASSERT_TRUE(std::getline(lines, *line)) << measured.out;
    }
    EXPECT_FALSE(std::getline(lines, rest)) << measured.out;
    EXPECT_EQ(position,
              "position: " + FormatFixed(patch.x, 2) + " " + FormatFixed(patch.y, 2) + " mm");
    EXPECT_EQ(readings, "readings: 1");
    double l = 0, a = 0, b = 0, x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(lab.c_str(), "CIELAB (D50, 2 degree): L %lf a %lf b %lf", &l, &a, &b), 3)
        << lab;
    EXPECT_NEAR(l, patch.lab[0], 0.5);
    EXPECT_NEAR(a, 0.0, 0.01);
    EXPECT_NEAR(b, 0.0, 0.01);
    ASSERT_EQ(std::sscanf(xyz.c_str(), "XYZ (D50, 2 degree): X %lf Y %lf Z %lf", &x, &y, &z), 3)
        << xyz;
    // A neutral has the chromaticity of the D50 white.
    EXPECT_NEAR(x / y, 0.9642, 0.001);
    EXPECT_NEAR(z / y, 0.8249, 0.001);
    EXPECT_NEAR(Lightness(y), l, 0.02);
    const std::string d = FormatFixed(-std::log10(0.18), 3);
    EXPECT_EQ(densities,
              "densities: C " + d + " M " + d + " Y " + d + " V " + d + " (selected: C)");
}

TEST_F(MeasureTest, WhereTheHeadIsWithoutCalibrating) {
    // Fresh from its start the head is home, over the white tile.
    const ProcessResult tile = RunQ5t({"measure", "--no-calibrate-check", "--json"});
    ASSERT_EQ(tile.exitCode, 0) << tile.err;
    const nlohmann::json reading = ParseJson(tile.out);
    EXPECT_EQ(reading["calibrated"], false);
    EXPECT_TRUE(reading["spread_de"].is_null());
    EXPECT_FALSE(reading.contains("spectrum"));
    EXPECT_NEAR(reading["position"]["x"].get<double>(), 15.0, 0.1);
    EXPECT_GT(reading["lab"]["L"].get<double>(), 90.0);
}

TEST_F(MeasureTest, RefusesBadLinesBeforeTheTableMoves) {
    struct Case {
        std::vector<std::string> line;
        std::string message;
    };
    const Case cases[] = {
        {{"measure"}, "measure needs a calibrated instrument: add --calibrate"},
        {{"measure", "--calibrate", "--no-calibrate-check"}, "exclude each other"},
        {{"measure", "--calibrate", "--average", "0"}, "the number of readings must be"},
        {{"measure", "--calibrate", "--at", "1", "y"}, "Y must be a number, not 'y'"},
        {{"measure", "--calibrate", "--at", "1"}, "the option '--at' needs 2 values"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome outcome = Run(c.line);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    }
    // Nothing reached the table: its controller is still in its start-up mode.
    EXPECT_EQ(q5sim_firmware_mode(0), 0);
}

TEST_F(MeasureTest, OutsideTheTableItSaysHowFarTheTableReaches) {
    const ProcessResult outside =
        RunQ5t({"measure", "--no-calibrate-check", "--at", "700", "10", "--unit", "mm"});
    EXPECT_EQ(outside.exitCode, 1);
    EXPECT_EQ(outside.out, "");
    EXPECT_EQ(outside.err, "q5t: Q5_SetPosition failed with code 102: Position out of range.\n"
                           "q5t: the table reaches x 0\u2013640 mm, y 0\u2013460 mm\n");
}
