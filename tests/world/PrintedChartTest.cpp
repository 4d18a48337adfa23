// SPDX-License-Identifier: MIT
// The simulated printer and the printed chart on the table.
#include "q5sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

class PrintedChart : public ::testing::Test {
protected:
    void SetUp() override { q5sim_reset(); }
    void TearDown() override { q5sim_reset(); }
};

std::vector<float> Printed(int space, std::vector<double> values) {
    std::vector<float> s(36, NAN);
    EXPECT_EQ(q5sim_printer_spectrum(space, values.data(), s.data()), 0);
    return s;
}

std::vector<float> Paper() {
    std::vector<float> s(36);
    q5sim_printer_paper(s.data());
    return s;
}

std::vector<float> Under(double x, double y) {
    std::vector<float> s(36, NAN);
    EXPECT_EQ(q5sim_surface_spectrum(0, x, y, s.data()), 0);
    return s;
}

// A strip of four RGB patches of 10 x 8 mm side by side and a second strip 12 mm further,
// on a sheet of 100 x 60 mm with three corner marks (crosses of bars 4 mm long, 1 mm thick).
struct Sheet {
    double paperWidth = 100.0, paperHeight = 60.0, patchWidth = 10.0, patchHeight = 8.0;
    std::vector<double> patches = {15,  10, 100, 0,  0,  25,  10,  0,  100, 0,   35, 10, 0,  0,
                                   100, 45, 10,  50, 50, 50,  15,  22, 0,   0,   0,  25, 22, 100,
                                   100, 0,  35,  22, 0,  100, 100, 45, 22,  100, 0,  100};
    std::vector<double> marks = {5, 5, 4, 1, 95, 5, 4, 1, 5, 55, 4, 1};
    int Print() const {
        return q5sim_print_chart(0, Q5SIM_SPACE_RGB, paperWidth, paperHeight, patchWidth,
                                 patchHeight, int(patches.size() / 5), patches.data(),
                                 int(marks.size() / 4), marks.data());
    }
};

} // namespace

TEST_F(PrintedChart, PrinterNamesItsSpacesLikeTargetFiles) {
    const struct {
        const char* name;
        int space;
    } cases[] = {{"RGB", Q5SIM_SPACE_RGB},
                 {"iRGB", Q5SIM_SPACE_RGB},
                 {"CMY", Q5SIM_SPACE_CMY},
                 {"CMYK", Q5SIM_SPACE_CMYK},
                 {"CMYK_XYZ", Q5SIM_SPACE_CMYK},
                 {"RGB_LAB", 1},
                 {"K", Q5SIM_SPACE_K},
                 {"W", Q5SIM_SPACE_W},
                 {"RGB_XYZ_LAB", 1},
                 {"XYZ", -1},
                 {"rgb", -1},
                 {"RGB_", -1},
                 {"CMYK_SPEC", -1},
                 {"", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(q5sim_printer_space(c.name), c.space) << c.name;
    EXPECT_EQ(q5sim_printer_space(nullptr), -1);
    EXPECT_EQ(q5sim_printer_channels(Q5SIM_SPACE_CMYK), 4);
    EXPECT_EQ(q5sim_printer_channels(Q5SIM_SPACE_W), 1);
    EXPECT_EQ(q5sim_printer_channels(0), -1);
}

TEST_F(PrintedChart, PrinterInksOnPaperWhite) {
    // No ink is the paper in every space; RGB is the complement of CMY, W that of K.
    const std::vector<float> paper = Paper();
    EXPECT_EQ(Printed(Q5SIM_SPACE_RGB, {100, 100, 100}), paper);
    EXPECT_EQ(Printed(Q5SIM_SPACE_CMYK, {0, 0, 0, 0}), paper);
    EXPECT_EQ(Printed(Q5SIM_SPACE_K, {0}), paper);
    EXPECT_EQ(Printed(Q5SIM_SPACE_RGB, {20, 70, 45}), Printed(Q5SIM_SPACE_CMY, {80, 30, 55}));
    EXPECT_EQ(Printed(Q5SIM_SPACE_CMYK, {80, 30, 55, 0}), Printed(Q5SIM_SPACE_CMY, {80, 30, 55}));
    EXPECT_EQ(Printed(Q5SIM_SPACE_W, {35}), Printed(Q5SIM_SPACE_K, {65}));

    // More of any ink takes light away at every wavelength, most in its own band.
    const struct {
        int channel;
        double band; // nm where it absorbs most
    } inks[] = {{0, 650}, {1, 540}, {2, 430}, {3, 550}};
    for (const auto& ink : inks) {
        std::vector<float> previous = paper;
        for (double amount : {10.0, 40.0, 70.0, 100.0}) {
            std::vector<double> values(4, 0.0);
            values[size_t(ink.channel)] = amount;
            const std::vector<float> now = Printed(Q5SIM_SPACE_CMYK, values);
            for (size_t i = 0; i < 36; ++i)
                ASSERT_LT(now[i], previous[i]) << "ink " << ink.channel << " at " << amount;
            previous = now;
        }
        const size_t band = size_t((ink.band - 380) / 10);
        EXPECT_LT(previous[band], 0.15f) << "ink " << ink.channel;
    }
    // A half tone prints darker than half way between paper and full ink (dot gain), but
    // lighter than density alone would give (light spreads between the dots).
    const std::vector<float> half = Printed(Q5SIM_SPACE_K, {50});
    const std::vector<float> full = Printed(Q5SIM_SPACE_K, {100});
    EXPECT_LT(half[17], 0.5f * (paper[17] + full[17]));
    EXPECT_GT(half[17], std::sqrt(paper[17] * full[17]));

    // Colours land where the inks put them.
    float lab[3];
    q5sim_spectrum_to_lab(Printed(Q5SIM_SPACE_CMYK, {100, 0, 0, 0}).data(), lab);
    EXPECT_LT(lab[1], -20);
    EXPECT_LT(lab[2], -30);
    q5sim_spectrum_to_lab(Printed(Q5SIM_SPACE_CMYK, {0, 100, 0, 0}).data(), lab);
    EXPECT_GT(lab[1], 50);
    q5sim_spectrum_to_lab(Printed(Q5SIM_SPACE_CMYK, {0, 0, 100, 0}).data(), lab);
    EXPECT_GT(lab[2], 70);
    q5sim_spectrum_to_lab(paper.data(), lab);
    EXPECT_GT(lab[0], 95);

    std::vector<float> untouched(36, -1.0f);
    for (const std::vector<double>& bad :
         {std::vector<double>{101, 0, 0}, {0, -0.5, 0}, {0, 0, NAN}}) {
        EXPECT_EQ(q5sim_printer_spectrum(Q5SIM_SPACE_RGB, bad.data(), untouched.data()), -1);
        EXPECT_EQ(untouched[0], -1.0f);
    }
    const double none[4] = {0, 0, 0, 0};
    EXPECT_EQ(q5sim_printer_spectrum(6, none, untouched.data()), -1);
}

TEST_F(PrintedChart, PrintingRefusesSheetsThatCannotBePrinted) {
    ASSERT_EQ(Sheet().Print(), 0);
    const struct {
        const char* says;
        void (*spoil)(Sheet&);
    } cases[] = {
        {"patch 4 at (96.0, 10.0) mm is not wholly on the paper",
         [](Sheet& s) { s.patches[15] = 96.0; }},
        {"patch 1 at (15.0, 3.9) mm is not wholly on the paper",
         [](Sheet& s) { s.patches[1] = 3.9; }},
        {"patch 1 and patch 2 overlap", [](Sheet& s) { s.patches[5] = 24.0; }},
        {"patch 1 and mark 1 overlap", [](Sheet& s) { s.marks[0] = 12.0, s.marks[1] = 10.0; }},
        {"mark 3 at (1.0, 55.0) mm is not wholly on the paper", [](Sheet& s) { s.marks[8] = 1.0; }},
        {"mark 1 and mark 3 overlap", [](Sheet& s) { s.marks[9] = 5.5; }},
        {"mark 1: its bars must have a positive length and be no thicker than long",
         [](Sheet& s) { s.marks[3] = 5.0; }},
        {"patch 1: device values must lie in 0 to 100", [](Sheet& s) { s.patches[2] = 100.5; }},
        {"patch 1: device values must lie in 0 to 100", [](Sheet& s) { s.patches[3] = NAN; }},
        {"the patch width and height must be positive", [](Sheet& s) { s.patchHeight = 0.0; }},
        {"the paper's width and height must be positive", [](Sheet& s) { s.paperWidth = -100.0; }},
    };
    for (const auto& c : cases) {
        Sheet sheet;
        c.spoil(sheet);
        EXPECT_EQ(sheet.Print(), -1) << c.says;
        EXPECT_STREQ(q5sim_chart_error(), c.says);
    }
    // What was printed before is still there.
    EXPECT_EQ(q5sim_printed_patch_count(0), 8);
    double x = 0, y = 0, values[4];
    ASSERT_EQ(q5sim_printed_patch(0, 7, &x, &y, values), 0);
    EXPECT_EQ(x, 45.0);
    EXPECT_EQ(values[2], 100.0);
    const Sheet good;
    EXPECT_EQ(q5sim_print_chart(0, 0, 100, 60, 10, 8, 0, nullptr, 0, nullptr), -1);
    EXPECT_EQ(q5sim_print_chart(1, 1, 100, 60, 10, 8, 0, nullptr, 0, nullptr), -1);
    EXPECT_EQ(q5sim_print_chart(0, 1, 100, 60, 10, 8, 1, nullptr, 0, nullptr), -1);
    EXPECT_EQ(q5sim_print_chart(0, 1, 100, 60, 10, 8, -1, good.patches.data(), 0, nullptr), -1);
    // A mark exactly on another is printed once (a chart of one strip has its third corner
    // mark on its first); one a little off overlaps it, as above.
    Sheet repeated;
    repeated.marks = {5, 5, 4, 1, 95, 5, 4, 1, 5, 5, 4, 1};
    EXPECT_EQ(repeated.Print(), 0) << q5sim_chart_error();
    // Patches that abut are fine, and an empty sheet is only paper.
    EXPECT_EQ(q5sim_print_chart(0, 1, 100, 60, 10, 8, 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(q5sim_printed_patch_count(0), 0);
}

TEST_F(PrintedChart, SheetLiesOnTheTableWhereItWasPlaced) {
    const Sheet sheet;
    ASSERT_EQ(sheet.Print(), 0);
    EXPECT_EQ(q5sim_printed_chart_on_table(0), 0) << "printed, not yet laid down";
    EXPECT_EQ(q5sim_chart_rows(0), 3);
    ASSERT_EQ(q5sim_place_chart(0, 200.0, 150.0, 3.0, 1.01), 0);
    EXPECT_EQ(q5sim_printed_chart_on_table(0), 1);
    EXPECT_EQ(q5sim_chart_rows(0), 0) << "the sheet takes the place of the chart of rows";
    double px, py, degrees, scale;
    ASSERT_EQ(q5sim_printed_chart_placement(0, &px, &py, &degrees, &scale), 0);
    EXPECT_EQ(px, 200.0);
    EXPECT_EQ(degrees, 3.0);
    EXPECT_EQ(scale, 1.01);

    // The chart's origin, its x axis turned 3 degrees towards y, lengths 1 % longer.
    double x, y;
    ASSERT_EQ(q5sim_chart_to_table(0, 100.0, 0.0, &x, &y), 0);
    EXPECT_NEAR(x, 200.0 + 101.0 * std::cos(3.0 * Pi / 180), 1e-9);
    EXPECT_NEAR(y, 150.0 + 101.0 * std::sin(3.0 * Pi / 180), 1e-9);
    double cx, cy;
    ASSERT_EQ(q5sim_table_to_chart(0, x, y, &cx, &cy), 0);
    EXPECT_NEAR(cx, 100.0, 1e-9);
    EXPECT_NEAR(cy, 0.0, 1e-9);

    // Every patch under its centre and near its corners; paper between them; black marks.
    for (int i = 0; i < q5sim_printed_patch_count(0); ++i) {
        double centreX, centreY, values[4];
        ASSERT_EQ(q5sim_printed_patch(0, i, &centreX, &centreY, values), 0);
        std::vector<float> patch(36);
        ASSERT_EQ(q5sim_printed_patch_spectrum(0, i, patch.data()), 0);
        EXPECT_EQ(patch, Printed(Q5SIM_SPACE_RGB, {values[0], values[1], values[2]}));
        for (const double dx : {-4.9, 0.0, 4.9})
            for (const double dy : {-3.9, 0.0, 3.9}) {
                ASSERT_EQ(q5sim_chart_to_table(0, centreX + dx, centreY + dy, &x, &y), 0);
                EXPECT_EQ(Under(x, y), patch) << "patch " << i << " " << dx << "," << dy;
            }
        float lab[3], expected[3];
        ASSERT_EQ(q5sim_printed_patch_lab(0, i, lab), 0);
        q5sim_spectrum_to_lab(patch.data(), expected);
        EXPECT_EQ(lab[0], expected[0]);
    }
    const std::vector<float> paper = Paper();
    for (const auto& point :
         {std::pair<double, double>{15.0, 16.0}, {60.0, 10.0}, {99.5, 59.5}, {0.2, 30.0}}) {
        q5sim_chart_to_table(0, point.first, point.second, &x, &y);
        EXPECT_EQ(Under(x, y), paper) << point.first << "," << point.second;
    }
    for (const auto& point : {std::pair<double, double>{95.0, 5.0}, {93.2, 5.4}, {95.4, 6.8}}) {
        q5sim_chart_to_table(0, point.first, point.second, &x, &y);
        EXPECT_EQ(Under(x, y), Printed(Q5SIM_SPACE_RGB, {0, 0, 0}))
            << "a corner mark's bar at " << point.first << "," << point.second;
    }
    q5sim_chart_to_table(0, 96.0, 6.0, &x, &y);
    EXPECT_EQ(Under(x, y), paper) << "between the arms of the cross";
    q5sim_chart_to_table(0, 101.0, 30.0, &x, &y);
    EXPECT_LT(Under(x, y)[20], 0.1f) << "off the sheet: bare table";

    // Laying a chart of rows again takes the sheet off the table.
    const std::vector<float> grey(36, 0.3f);
    ASSERT_EQ(q5sim_chart_set(0, 1, 1, 50.0, 50.0, 10.0, 10.0, 10.0, grey.data()), 0);
    EXPECT_EQ(q5sim_printed_chart_on_table(0), 0);
    q5sim_chart_to_table(0, 15.0, 10.0, &x, &y);
    EXPECT_LT(Under(x, y)[20], 0.1f);
}

TEST_F(PrintedChart, PlacementMustKeepTheTileFreeAndThePatchesInReach) {
    EXPECT_EQ(q5sim_place_chart(0, 100.0, 100.0, 0.0, 1.0), -1) << "nothing printed";
    const Sheet sheet;
    ASSERT_EQ(sheet.Print(), 0);
    ASSERT_EQ(q5sim_place_chart(0, 100.0, 100.0, 0.0, 1.0), 0);
    const struct {
        const char* what;
        double x, y, degrees, scale;
    } refused[] = {
        {"over the tile", 20.0, 15.0, 0.0, 1.0},
        {"turned onto the tile", 30.0, 0.0, 20.0, 1.0},
        {"patches beyond x", 600.0, 100.0, 0.0, 1.0},
        {"patches beyond y", 100.0, 440.0, 0.0, 1.0},
        {"patches below 0", 100.0, -7.0, 0.0, 1.0},
        {"scale", 100.0, 100.0, 0.0, 0.0},
        {"rotation", 100.0, 100.0, NAN, 1.0},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(q5sim_place_chart(0, r.x, r.y, r.degrees, r.scale), -1) << r.what;
        EXPECT_STRNE(q5sim_chart_error(), "") << r.what;
    }
    q5sim_place_chart(0, 20.0, 15.0, 0.0, 1.0);
    EXPECT_STREQ(q5sim_chart_error(), "the paper would cover the white tile");
    q5sim_place_chart(0, 600.0, 100.0, 0.0, 1.0);
    EXPECT_STREQ(q5sim_chart_error(),
                 "patch 4 would lie at (650.0, 106.0) mm, outside the table's travel");
    // Turned: patch 1's corner (10, 6) at 5 - 10 sin 1 - 6 cos 1, 200 + 10 cos 1 - 6 sin 1.
    q5sim_place_chart(0, 5.0, 200.0, 91.0, 1.0);
    EXPECT_STREQ(q5sim_chart_error(),
                 "patch 1 would lie at (-1.2, 209.9) mm, outside the table's travel");
    // The paper may reach beyond the travel as long as its patches do not.
    EXPECT_EQ(q5sim_place_chart(0, 590.0, 100.0, 0.0, 1.0), 0);
    EXPECT_STREQ(q5sim_chart_error(), "");
    double x, y, degrees, scale;
    ASSERT_EQ(q5sim_printed_chart_placement(0, &x, &y, &degrees, &scale), 0);
    EXPECT_EQ(x, 590.0);
    EXPECT_EQ(q5sim_place_chart(0, 30.0, 10.0, 0.0, 1.0), 0) << "right of the tile";
    EXPECT_EQ(q5sim_place_chart(0, 30.0, 0.0, 10.0, 1.0), 0) << "turned, but clear of the tile";
}

// Several sheets on one table: each printed and laid by its number, each where it was
// placed, never one over another; the functions of "the sheet" speak of the first.
TEST_F(PrintedChart, SeveralSheetsLieSideBySideAndNeverOverlap) {
    Sheet first;
    Sheet second;
    // The second sheet's first patch is blue instead of red.
    second.patches[2] = 0;
    second.patches[4] = 100;
    const auto print = [](int number, const Sheet& s) {
        return q5sim_print_sheet(0, number, Q5SIM_SPACE_RGB, s.paperWidth, s.paperHeight,
                                 s.patchWidth, s.patchHeight, int(s.patches.size() / 5),
                                 s.patches.data(), int(s.marks.size() / 4), s.marks.data());
    };
    ASSERT_EQ(print(1, first), 0);
    ASSERT_EQ(print(2, second), 0);
    int numbers[4] = {};
    ASSERT_EQ(q5sim_printed_sheets(0, numbers, 4), 2);
    EXPECT_EQ(numbers[0], 1);
    EXPECT_EQ(numbers[1], 2);
    ASSERT_EQ(q5sim_place_sheet(0, 1, 40.0, 30.0, 0.0, 1.0), 0);
    // Paper edge to paper edge is no overlap.
    ASSERT_EQ(q5sim_place_sheet(0, 2, 140.0, 30.0, 0.0, 1.0), 0) << q5sim_chart_error();
    EXPECT_EQ(q5sim_sheet_on_table(0, 1), 1);
    EXPECT_EQ(q5sim_sheet_on_table(0, 2), 1);
    const auto patchUnder = [](int sheet, int patch) {
        double cx, cy, values[4], x, y;
        EXPECT_EQ(q5sim_sheet_patch(0, sheet, patch, &cx, &cy, values), 0);
        EXPECT_EQ(q5sim_sheet_to_table(0, sheet, cx, cy, &x, &y), 0);
        std::vector<float> printed(36);
        EXPECT_EQ(q5sim_sheet_patch_spectrum(0, sheet, patch, printed.data()), 0);
        EXPECT_EQ(Under(x, y), printed) << "sheet " << sheet << " patch " << patch;
        return Under(x, y);
    };
    EXPECT_EQ(patchUnder(1, 0), Printed(Q5SIM_SPACE_RGB, {100, 0, 0}));
    EXPECT_EQ(patchUnder(2, 0), Printed(Q5SIM_SPACE_RGB, {0, 0, 100}));
    double cx, cy;
    ASSERT_EQ(q5sim_table_to_sheet(0, 2, 155.0, 40.0, &cx, &cy), 0);
    EXPECT_DOUBLE_EQ(cx, 15.0);
    EXPECT_DOUBLE_EQ(cy, 10.0);
    // "The sheet" is sheet 1.
    double x, y, degrees, scale;
    ASSERT_EQ(q5sim_printed_chart_placement(0, &x, &y, &degrees, &scale), 0);
    EXPECT_EQ(x, 40.0);
    float lab[3], first0[3];
    ASSERT_EQ(q5sim_printed_patch_lab(0, 0, lab), 0);
    ASSERT_EQ(q5sim_sheet_patch_lab(0, 1, 0, first0), 0);
    EXPECT_EQ(lab[0], first0[0]);

    // Overlaps are refused and leave the sheet where it lay; the tile and the travel too.
    const struct {
        double x, y, degrees;
        const char* says;
    } refused[] = {
        {139.0, 30.0, 0.0, "the paper would overlap sheet 1"},
        {100.0, 60.0, 0.0, "the paper would overlap sheet 1"},
        // Turned about its corner beside sheet 1: its lower edge swings into it.
        {140.0, 30.0, 100.0, "the paper would overlap sheet 1"},
        {20.0, 15.0, 0.0, "the paper would cover the white tile"},
        {600.0, 100.0, 0.0, "patch 4 would lie at (650.0, 106.0) mm, outside the table's travel"},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(q5sim_place_sheet(0, 2, r.x, r.y, r.degrees, 1.0), -1) << r.says;
        EXPECT_STREQ(q5sim_chart_error(), r.says);
        ASSERT_EQ(q5sim_sheet_placement(0, 2, &x, &y, &degrees, &scale), 0);
        EXPECT_EQ(x, 140.0) << r.says;
        EXPECT_EQ(degrees, 0.0) << r.says;
    }
    // Moving sheet 1 onto sheet 2 is refused as well; moving it clear of it is not.
    EXPECT_EQ(q5sim_place_chart(0, 100.0, 30.0, 0.0, 1.0), -1);
    EXPECT_STREQ(q5sim_chart_error(), "the paper would overlap sheet 2");
    EXPECT_EQ(q5sim_place_sheet(0, 1, 140.0, 100.0, 0.0, 1.0), 0);
    EXPECT_EQ(q5sim_place_sheet(0, 2, 40.0, 30.0, 0.0, 1.0), 0) << "where sheet 1 lay";

    // Sheets out of range or not printed.
    for (int number : {0, -1, Q5SIM_MAX_SHEETS + 1}) {
        EXPECT_EQ(
            q5sim_print_sheet(0, number, Q5SIM_SPACE_RGB, 100, 60, 10, 8, 0, nullptr, 0, nullptr),
            -1)
            << number;
        EXPECT_EQ(q5sim_place_sheet(0, number, 300.0, 300.0, 0.0, 1.0), -1) << number;
        EXPECT_EQ(q5sim_sheet_on_table(0, number), -1) << number;
        EXPECT_EQ(q5sim_sheet_patch_count(0, number), -1) << number;
    }
    EXPECT_EQ(q5sim_place_sheet(0, 3, 300.0, 300.0, 0.0, 1.0), -1);
    EXPECT_STREQ(q5sim_chart_error(), "sheet 3 was not printed");
    EXPECT_EQ(q5sim_sheet_on_table(0, 3), 0);
    EXPECT_EQ(q5sim_sheet_patch_count(0, 3), -1);

    // Printing a sheet again takes only that one off the table.
    ASSERT_EQ(print(2, first), 0);
    EXPECT_EQ(q5sim_sheet_on_table(0, 2), 0);
    EXPECT_EQ(q5sim_sheet_on_table(0, 1), 1);
    ASSERT_EQ(q5sim_sheet_to_table(0, 1, 15.0, 10.0, &x, &y), 0);
    EXPECT_EQ(Under(x, y), Printed(Q5SIM_SPACE_RGB, {100, 0, 0}));
    EXPECT_LT(Under(55.0, 40.0)[20], 0.1f) << "sheet 2 no longer lies at (40, 30)";
    // Taking sheet 1 away makes sheet 2 the table's first sheet.
    ASSERT_EQ(q5sim_remove_sheet(0, 1), 0);
    EXPECT_EQ(q5sim_remove_sheet(0, 1), -1);
    EXPECT_LT(Under(x, y)[20], 0.1f) << "sheet 1 is gone";
    EXPECT_EQ(q5sim_printed_sheets(0, nullptr, 0), 1);
    EXPECT_EQ(q5sim_printed_chart_on_table(0), 0) << "sheet 2 is printed, not laid";
    ASSERT_EQ(q5sim_place_chart(0, 300.0, 300.0, 0.0, 1.0), 0);
    EXPECT_EQ(q5sim_sheet_on_table(0, 2), 1);
    // Printing "the sheet" takes every sheet away and prints sheet 1.
    ASSERT_EQ(first.Print(), 0);
    ASSERT_EQ(q5sim_printed_sheets(0, numbers, 4), 1);
    EXPECT_EQ(numbers[0], 1);
    EXPECT_EQ(q5sim_sheet_on_table(0, 2), 0);
}
