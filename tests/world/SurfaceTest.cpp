// SPDX-License-Identifier: MIT
#include "q5sim_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

double DeltaE(const float a[3], const float b[3]) {
    return std::sqrt(std::pow(a[0] - b[0], 2) + std::pow(a[1] - b[1], 2) +
                     std::pow(a[2] - b[2], 2));
}

class World : public ::testing::Test {
protected:
    void SetUp() override { q5sim_reset(); }
    void TearDown() override { q5sim_reset(); }
};

std::vector<float> Flat(float v) {
    return std::vector<float>(36, v);
}

} // namespace

TEST_F(World, NeutralSpectraAreNeutralWithTheExpectedLightness) {
    struct Case {
        float reflectance;
        float lightness;
    };
    // L* of a neutral is fixed by its luminance factor alone: 116 Y^(1/3) - 16.
    for (const Case& c : {Case{1.0f, 100.0f}, Case{0.18f, 49.50f}, Case{0.04f, 23.67f}}) {
        float lab[3];
        q5sim_spectrum_to_lab(Flat(c.reflectance).data(), lab);
        EXPECT_NEAR(lab[0], c.lightness, 0.02) << c.reflectance;
        EXPECT_NEAR(lab[1], 0.0, 1e-3) << c.reflectance;
        EXPECT_NEAR(lab[2], 0.0, 1e-3) << c.reflectance;
    }
}

TEST_F(World, ChromaticSpectraLandInTheirHueQuadrant) {
    std::vector<float> red(36), blue(36);
    for (int i = 0; i < 36; ++i) {
        const double l = 380 + 10 * i;
        red[i] = l >= 600 ? 0.8f : 0.05f;
        blue[i] = l <= 480 ? 0.6f : 0.05f;
    }
    float lab[3];
    q5sim_spectrum_to_lab(red.data(), lab);
    EXPECT_GT(lab[1], 30.0);
    EXPECT_GT(lab[2], 10.0);
    q5sim_spectrum_to_lab(blue.data(), lab);
    EXPECT_LT(lab[2], -30.0);
}

TEST_F(World, DefaultChartHasDistinctPatchesOffTheTile) {
    ASSERT_EQ(q5sim_chart_rows(0), 3);
    ASSERT_EQ(q5sim_chart_columns(0), 8);
    std::vector<std::vector<float>> labs;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 8; ++c) {
            float lab[3];
            ASSERT_EQ(q5sim_chart_patch_lab(0, r, c, lab), 0);
            double x, y;
            ASSERT_EQ(q5sim_chart_patch_centre(0, r, c, &x, &y), 0);
            // What lies under the centre is the patch the chart describes.
            float under[36], patch[36];
            ASSERT_EQ(q5sim_surface_spectrum(0, x, y, under), 0);
            ASSERT_EQ(q5sim_chart_patch_spectrum(0, r, c, patch), 0);
            for (int i = 0; i < 36; ++i)
                ASSERT_EQ(under[i], patch[i]) << r << "," << c;
            labs.push_back({lab[0], lab[1], lab[2]});
        }
    for (size_t i = 0; i < labs.size(); ++i)
        for (size_t j = i + 1; j < labs.size(); ++j)
            EXPECT_GT(DeltaE(labs[i].data(), labs[j].data()), 10.0) << i << " vs " << j;
    float lab[3];
    EXPECT_EQ(q5sim_chart_patch_lab(0, 3, 0, lab), -1);
    EXPECT_EQ(q5sim_chart_patch_lab(0, 0, 8, lab), -1);
    EXPECT_EQ(q5sim_chart_patch_lab(1, 0, 0, lab), -1);
}

TEST_F(World, RowScanLineCrossesEveryPatchOfTheRowAndNothingElse) {
    for (int r = 0; r < 3; ++r) {
        double sx, sy, ex, ey;
        ASSERT_EQ(q5sim_chart_row_scan_line(0, r, &sx, &sy, &ex, &ey), 0);
        EXPECT_EQ(sy, ey);
        int column = 0;
        float previous[36];
        ASSERT_EQ(q5sim_chart_patch_spectrum(0, r, 0, previous), 0);
        for (double x = sx; x <= ex; x += 0.1) {
            float here[36];
            q5sim_surface_spectrum(0, x, sy, here);
            if (std::equal(here, here + 36, previous))
                continue;
            ++column;
            ASSERT_EQ(q5sim_chart_patch_spectrum(0, r, column, previous), 0) << x;
            ASSERT_TRUE(std::equal(here, here + 36, previous)) << "row " << r << " x " << x;
        }
        EXPECT_EQ(column, 7) << r;
    }
}

TEST_F(World, TileAroundHomeAndDirtOnlyWhereTheSmudgeIs) {
    double hx, hy;
    q5sim_home_position(&hx, &hy);
    float tile[36], home[36], second[36], bare[36];
    q5sim_tile_spectrum(tile);
    q5sim_surface_spectrum(0, hx, hy, home);
    q5sim_surface_spectrum(0, hx, hy - 1.0, second);
    EXPECT_TRUE(std::equal(tile, tile + 36, home));
    EXPECT_TRUE(std::equal(tile, tile + 36, second));
    q5sim_surface_spectrum(0, hx + 20.0, hy, bare);
    EXPECT_LT(bare[20], 0.2f);

    ASSERT_EQ(q5sim_set_tile_dirt(0, 0.1), 0);
    q5sim_surface_spectrum(0, hx, hy, home);
    q5sim_surface_spectrum(0, hx, hy - 1.0, second);
    EXPECT_TRUE(std::equal(tile, tile + 36, home));
    for (int i = 0; i < 36; ++i)
        EXPECT_FLOAT_EQ(second[i], tile[i] * 0.9f);
    EXPECT_EQ(q5sim_set_tile_dirt(0, 1.5), -1);
    EXPECT_EQ(q5sim_set_tile_dirt(1, 0.1), -1);
    ASSERT_EQ(q5sim_set_tile_dirt(0, 0.0), 0);
    q5sim_surface_spectrum(0, hx, hy - 1.0, second);
    EXPECT_TRUE(std::equal(tile, tile + 36, second));
}

TEST_F(World, ChartCanBeReplacedAndBadLayoutsChangeNothing) {
    std::vector<float> spectra;
    for (float v : {0.2f, 0.5f})
        spectra.insert(spectra.end(), 36, v);
    // Off the table, or rows overlapping: refused.
    EXPECT_EQ(q5sim_chart_set(0, 1, 2, 630.0, 10.0, 10.0, 10.0, 10.0, spectra.data()), -1);
    EXPECT_EQ(q5sim_chart_set(0, 2, 1, 50.0, 50.0, 10.0, 10.0, 5.0, spectra.data()), -1);
    EXPECT_EQ(q5sim_chart_rows(0), 3);
    ASSERT_EQ(q5sim_chart_set(0, 1, 2, 50.0, 60.0, 10.0, 10.0, 10.0, spectra.data()), 0);
    EXPECT_EQ(q5sim_chart_rows(0), 1);
    EXPECT_EQ(q5sim_chart_columns(0), 2);
    float s[36];
    q5sim_surface_spectrum(0, 65.0, 65.0, s);
    EXPECT_FLOAT_EQ(s[0], 0.5f);
    q5sim_surface_spectrum(0, 55.0, 65.0, s);
    EXPECT_FLOAT_EQ(s[0], 0.2f);
    q5sim_reset();
    EXPECT_EQ(q5sim_chart_rows(0), 3);
}

TEST_F(World, TablesAndInstrumentsInHeads) {
    EXPECT_EQ(q5sim_table_count(), 1);
    EXPECT_EQ(q5sim_instrument_in_head(0), 1);
    EXPECT_EQ(q5sim_reset_tables(0), -1);
    ASSERT_EQ(q5sim_reset_tables(2), 0);
    EXPECT_EQ(q5sim_table_count(), 2);
    EXPECT_EQ(q5sim_instrument_in_head(1), -1);
    // Moving an instrument to another head empties the first.
    ASSERT_EQ(q5sim_set_instrument_in_head(1, 1), 0);
    EXPECT_EQ(q5sim_instrument_in_head(0), -1);
    EXPECT_EQ(q5sim_instrument_in_head(1), 1);
    EXPECT_EQ(q5sim_set_instrument_in_head(2, 0), -1);
    q5sim_reset();
    EXPECT_EQ(q5sim_table_count(), 1);
    EXPECT_EQ(q5sim_instrument_in_head(0), 1);
}

TEST_F(World, ClockIsVirtualUntilAskedAndRestartsWithTheWorld) {
    EXPECT_EQ(q5sim_is_real_time(), 0);
    q5sim_advance_ms(1500.0);
    EXPECT_EQ(q5sim_now_ms(), 1500u);
    EXPECT_EQ(q5sim_now_us(), 1500000u);
    q5sim_reset();
    EXPECT_EQ(q5sim_now_us(), 0u);
}
