// SPDX-License-Identifier: MIT
// Chart layouts: the model's rules and the layout file, written and read back.
#include "Charts/Files/LayoutFile.h"
#include "ChartFixtures.h"
#include "Charts/ChartError.h"
#include "Charts/Model/ChartLayout.h"
#include "Subprocess.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>

using namespace Varneth::Charts;

namespace {

std::string Rewritten(const std::string& text, const std::string& pattern,
                      const std::string& replacement) {
    return std::regex_replace(text, std::regex(pattern), replacement,
                              std::regex_constants::format_first_only);
}

} // namespace

TEST(ChartLayoutTest, PlacesNamesAndTeachingPatches) {
    const ChartLayout layout = SmallLayout();
    EXPECT_EQ(layout.PatchesInStrip(0), 3);
    EXPECT_EQ(layout.PatchesInStrip(2), 2);
    EXPECT_EQ(layout.TargetPatches(), 7);
    EXPECT_EQ(layout.Spacers(), 1);
    EXPECT_EQ(layout.At(0, 0).id, "spacer1");
    EXPECT_EQ(layout.At(2, 1).id, "1");
    EXPECT_EQ(layout.At(1, 2).Location(), "B3");
    const ChartPoint b3 = layout.Centre(1, 2);
    EXPECT_DOUBLE_EQ(b3.x, 40.0);
    EXPECT_DOUBLE_EQ(b3.y, 26.5);
    const auto teaching = layout.TeachingPatches();
    EXPECT_EQ(teaching[0]->Location(), "A1");
    EXPECT_EQ(teaching[1]->Location(), "A3");
    EXPECT_EQ(teaching[2]->Location(), "C1");
    EXPECT_THROW(layout.At(2, 2), ChartError);
}

TEST(ChartLayoutTest, LocationsReadLikeSpreadsheetColumns) {
    struct Case {
        const char* text;
        bool ok;
        int strip;
        int index;
    };
    const Case cases[] = {{"A1", true, 0, 0},     {"Z12", true, 25, 11}, {"AA1", true, 26, 0},
                          {"AB30", true, 27, 29}, {"a1", false, 0, 0},   {"A0", false, 0, 0},
                          {"A", false, 0, 0},     {"12", false, 0, 0},   {"A1x", false, 0, 0},
                          {"", false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int strip = -1, index = -1;
        ASSERT_EQ(ChartLayout::ParseLocation(c.text, strip, index), c.ok);
        if (c.ok) {
            EXPECT_EQ(strip, c.strip);
            EXPECT_EQ(index, c.index);
            EXPECT_EQ(ChartLayout::StripName(strip) + std::to_string(index + 1), c.text);
        }
    }
}

TEST(LayoutFileTest, RoundTripsEveryPatchAndTheGeometry) {
    TemporaryFolder folder;
    const std::string path = folder.File("chart.cgats");
    for (bool expected : {true, false}) {
        SCOPED_TRACE(expected ? "with expected colours" : "without");
        const ChartLayout written = SmallLayout(expected);
        LayoutFile::Write(path, written);
        const std::string text = ReadText(path);
        EXPECT_EQ(text.rfind("Q5T_LAYOUT\n", 0), 0u) << text;
        EXPECT_NE(text.find("LAST_PATCH_X\t30.000\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("LAB_L") != std::string::npos, expected) << text;
        const ChartLayout read = LayoutFile::Read(path);
        EXPECT_EQ(read.Space().colorRep, "RGB");
        EXPECT_EQ(read.Target(), "small.ti1");
        const ChartGeometry& a = written.Geometry();
        const ChartGeometry& b = read.Geometry();
        EXPECT_EQ(b.strips, a.strips);
        EXPECT_EQ(b.stripPatches, a.stripPatches);
        for (auto [x, y] : {std::pair{a.paperWidth, b.paperWidth},
                            {a.paperHeight, b.paperHeight},
                            {a.patchWidth, b.patchWidth},
                            {a.patchHeight, b.patchHeight},
                            {a.stripPitch, b.stripPitch},
                            {a.firstPatch.y, b.firstPatch.y},
                            {a.markLine, b.markLine},
                            {a.marks[2].y, b.marks[2].y}}) {
            EXPECT_DOUBLE_EQ(x, y);
        }
        ASSERT_EQ(read.Patches().size(), written.Patches().size());
        for (std::size_t i = 0; i < read.Patches().size(); ++i) {
            const ChartPatch& p = written.Patches()[i];
            const ChartPatch& q = read.Patches()[i];
            EXPECT_EQ(q.id, p.id);
            EXPECT_EQ(q.Location(), p.Location());
            EXPECT_EQ(q.spacer, p.spacer);
            EXPECT_EQ(q.device, p.device);
            EXPECT_EQ(q.expected, p.expected);
        }
    }
}

TEST(LayoutFileTest, RefusesLayoutsThatCannotBeRead) {
    TemporaryFolder folder;
    const std::string good = folder.File("good.cgats");
    LayoutFile::Write(good, SmallLayout());
    const std::string text = ReadText(good);
    struct Case {
        const char* name;
        std::string content;
        const char* message;
    };
    const Case cases[] = {
        {"target", Rewritten(text, "Q5T_LAYOUT", "CTI1"), "is not a chart layout"},
        {"space", Rewritten(text, "COLOR_REP\t\"RGB\"", "COLOR_REP\t\"6CLR\""),
         "the device space '6CLR'"},
        {"keyword", Rewritten(text, "PATCH_HEIGHT\t8.000\n", ""), "PATCH_HEIGHT is missing"},
        {"gap", Rewritten(text, "PATCH_PITCH\t10.000", "PATCH_PITCH\t12.000"),
         "the patches of a strip must touch"},
        {"overlap", Rewritten(text, "STRIP_PITCH\t11.500", "STRIP_PITCH\t7.000"),
         "the strips overlap"},
        {"location", Rewritten(text, "\"A3\"", "\"A9\""), "lies outside the chart"},
        {"twice", Rewritten(text, "\"A3\"", "\"A2\""), "both lie at A2"},
        {"hole", Rewritten(text, "\"A3\"", "\"C3\""), "has a hole before B1"},
        {"id", Rewritten(text, "\"2\"", "\"1\""), "the SAMPLE_ID '1' is given twice"},
        {"value", Rewritten(text, "\t87.50000\t", "\t187.5\t"), "device values run from 0"},
        {"paper", Rewritten(text, "PAPER_WIDTH\t100.000", "PAPER_WIDTH\t40.000"),
         "do not fit on the paper"},
        {"last", Rewritten(text, "LAST_PATCH_X\t30.000", "LAST_PATCH_X\t50.000"),
         "is not where the geometry puts C2"},
        {"number", Rewritten(text, "STRIPS\t3", "STRIPS\tthree"), "STRIPS must be a number"},
        // Counts the sets cannot fill, refused before the grid is made for them.
        {"counts",
         Rewritten(Rewritten(text, "STRIPS\t3", "STRIPS\t9000"), "STRIP_PATCHES\t3",
                   "STRIP_PATCHES\t9000"),
         "STRIPS 9000 of STRIP_PATCHES 9000 do not fit its 8 patches"},
        {"short", Rewritten(text, "STRIP_PATCHES\t3", "STRIP_PATCHES\t2"),
         "STRIPS 3 of STRIP_PATCHES 2 do not fit its 8 patches"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.content, text);
        const std::string path = folder.File(std::string(c.name) + ".cgats");
        std::ofstream(path) << c.content;
        try {
            LayoutFile::Read(path);
            ADD_FAILURE() << "read";
        } catch (const ChartError& error) {
            EXPECT_EQ(error.GetKind(), ChartError::Kind::BadFile);
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        }
    }
}
