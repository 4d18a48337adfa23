// SPDX-License-Identifier: MIT
// Charts laid over several sheets: the model's rules, its lookups and the layout file of
// several sheets, written and read back.
#include "Charts/Model/ChartSheets.h"
#include "ChartFixtures.h"
#include "Charts/ChartError.h"
#include "Charts/Files/LayoutFile.h"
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

// The file without its CREATED line, which says when it was written.
std::string Undated(const std::string& text) {
    return std::regex_replace(text, std::regex("CREATED\t\"[^\"]*\"\n"), "");
}

void ExpectSamePatches(const ChartLayout& a, const ChartLayout& b) {
    ASSERT_EQ(a.Patches().size(), b.Patches().size());
    for (std::size_t i = 0; i < a.Patches().size(); ++i) {
        const ChartPatch& p = a.Patches()[i];
        const ChartPatch& q = b.Patches()[i];
        SCOPED_TRACE(p.id);
        EXPECT_EQ(q.id, p.id);
        EXPECT_EQ(q.Location(), p.Location());
        EXPECT_EQ(q.spacer, p.spacer);
        EXPECT_EQ(q.device, p.device);
        EXPECT_EQ(q.expected, p.expected);
    }
}

void ExpectSameCharts(const ChartSheets& a, const ChartSheets& b) {
    ASSERT_EQ(b.Count(), a.Count());
    EXPECT_EQ(b.Target(), a.Target());
    EXPECT_EQ(b.Space().colorRep, a.Space().colorRep);
    EXPECT_EQ(b.TargetKeywordValues(), a.TargetKeywordValues());
    for (int k = 1; k <= a.Count(); ++k) {
        SCOPED_TRACE("sheet " + std::to_string(k));
        const ChartLayout& p = a.Sheet(k);
        const ChartLayout& q = b.Sheet(k);
        EXPECT_EQ(q.SheetNumber(), k);
        EXPECT_EQ(q.SheetCount(), a.Count());
        EXPECT_EQ(q.Strips(), p.Strips());
        EXPECT_EQ(q.Geometry().stripPatches, p.Geometry().stripPatches);
        for (std::size_t m = 0; m < p.Geometry().marks.size(); ++m) {
            EXPECT_DOUBLE_EQ(q.Geometry().marks[m].x, p.Geometry().marks[m].x);
            EXPECT_DOUBLE_EQ(q.Geometry().marks[m].y, p.Geometry().marks[m].y);
        }
        EXPECT_DOUBLE_EQ(q.Geometry().paperWidth, p.Geometry().paperWidth);
        EXPECT_DOUBLE_EQ(q.Geometry().patchHeight, p.Geometry().patchHeight);
        ExpectSamePatches(p, q);
    }
    ASSERT_EQ(b.TargetPatches(), a.TargetPatches());
    for (int i = 0; i < a.TargetPatches(); ++i) {
        EXPECT_EQ(b.Patch(b.TargetOrder()[i]).id, a.Patch(a.TargetOrder()[i]).id);
    }
}

} // namespace

TEST(ChartSheetsTest, NumbersTheSheetsAndFindsEveryPatch) {
    const ChartSheets chart = SmallChart();
    ASSERT_EQ(chart.Count(), 2);
    EXPECT_EQ(chart.Sheet(1).SheetNumber(), 1);
    EXPECT_EQ(chart.Sheet(2).SheetNumber(), 2);
    EXPECT_EQ(chart.Sheet(2).SheetCount(), 2);
    EXPECT_EQ(chart.TargetPatches(), 11);
    EXPECT_EQ(chart.Spacers(), 2);
    EXPECT_THROW(chart.Sheet(3), ChartError);
    EXPECT_THROW(chart.Sheet(0), ChartError);

    // The target's order across the sheets, as given.
    std::string order;
    for (const ChartSheets::Where& where : chart.TargetOrder()) {
        order += chart.Patch(where).id + "@" + std::to_string(where.sheet) + " ";
    }
    EXPECT_EQ(order, "1@1 8@2 2@1 9@2 3@1 10@2 4@1 11@2 5@1 6@1 7@1 ");

    const std::optional<ChartSheets::Where> ten = chart.Find("10");
    ASSERT_TRUE(ten);
    EXPECT_EQ(ten->sheet, 2);
    EXPECT_EQ(chart.Patch(*ten).Location(), "A3");
    const std::optional<ChartSheets::Where> spacer = chart.Find("spacer1");
    ASSERT_TRUE(spacer);
    EXPECT_EQ(spacer->sheet, 1);
    EXPECT_TRUE(chart.Patch(*spacer).spacer);
    EXPECT_FALSE(chart.Find("12"));

    // A chart of one sheet: the sheet's own order.
    const ChartSheets one(SmallLayout());
    EXPECT_EQ(one.Count(), 1);
    EXPECT_EQ(one.Sheet(1).SheetCount(), 1);
    ASSERT_EQ(one.TargetPatches(), 7);
    EXPECT_EQ(one.Patch(one.TargetOrder()[0]).id, "1");
    EXPECT_EQ(one.Patch(one.TargetOrder()[6]).id, "7");
}

TEST(ChartSheetsTest, RefusesSheetsThatDoNotMakeOneChart) {
    const ChartSheets chart = SmallChart();
    const ChartLayout& first = chart.Sheet(1);
    const ChartLayout& second = chart.Sheet(2);
    const auto with = [&](auto change) {
        ChartGeometry g = second.Geometry();
        std::vector<ChartPatch> patches = second.Patches();
        std::string target = second.Target();
        change(g, patches, target);
        return ChartLayout(second.Space(), g, patches, target);
    };
    const std::vector<std::string> order = {"1", "2", "3", "4",  "5", "6",
                                            "7", "8", "9", "10", "11"};
    struct Case {
        const char* name;
        std::vector<ChartLayout> sheets;
        std::vector<std::string> order;
        const char* message;
    };
    const Case cases[] = {
        {"none", {}, {}, "at least one sheet"},
        {"paper",
         {first, with([](ChartGeometry& g, auto&, auto&) { g.paperHeight = 90; })},
         order,
         "sheet 2 is of another paper"},
        {"patches",
         {first, with([](ChartGeometry& g, auto&, auto&) { g.stripPitch = 12; })},
         order,
         "sheet 2 has other patches, strips or marks"},
        {"target",
         {first, with([](auto&, auto&, std::string& t) { t = "other.ti1"; })},
         order,
         "sheet 2 is of another target"},
        {"id twice",
         {first, with([](auto&, std::vector<ChartPatch>& p, auto&) { p[0].id = "3"; })},
         {},
         "the SAMPLE_ID '3' lies on sheet 1 and on sheet 2"},
        {"spacer in the order", {first, second}, {"spacer1"}, "'spacer1' lies on no sheet"},
        {"unknown", {first, second}, {"1", "12"}, "'12' lies on no sheet"},
        {"twice", {first, second}, {"1", "1"}, "names '1' twice"},
        {"short", {first, second}, {"1", "2"}, "the sheets hold 11 of the target's patches"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ChartSheets(c.sheets, c.order);
            ADD_FAILURE() << "made";
        } catch (const ChartError& error) {
            EXPECT_EQ(error.GetKind(), ChartError::Kind::Geometry);
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

TEST(ChartSheetsTest, LayoutFileOfSeveralSheetsRoundTrips) {
    TemporaryFolder folder;
    const std::string path = folder.File("chart.cgats");
    const ChartSheets written = SmallChart();
    LayoutFile::Write(path, written);
    const std::string text = ReadText(path);
    EXPECT_NE(text.find("SHEETS\t2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("SHEET_2_STRIPS\t2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("SHEET_2_LAST_PATCH_X\t30.000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("SHEET_1_MARK_3_Y\t38.000\n"), std::string::npos) << text;
    // No keyword of a one-sheet layout, which another reader would take for the whole chart.
    EXPECT_EQ(text.find("\nSTRIPS\t"), std::string::npos) << text;
    EXPECT_EQ(text.find("\nLAST_PATCH_X\t"), std::string::npos) << text;
    // The target's patches in its order, each with its sheet, then the spacers.
    EXPECT_NE(text.find("SAMPLE_ID\tSAMPLE_LOC\tSHEET\tSPACER\tRGB_R"), std::string::npos) << text;
    const std::size_t one = text.find("\n \"1\"\t\"C2\"\t1\t0\t");
    const std::size_t eight = text.find("\n \"8\"\t\"A1\"\t2\t0\t");
    const std::size_t spacer = text.find("\n \"spacer2\"\t\"B2\"\t2\t1\t");
    EXPECT_NE(one, std::string::npos) << text;
    EXPECT_LT(one, eight) << text;
    EXPECT_LT(eight, spacer) << text;

    ExpectSameCharts(written, LayoutFile::ReadSheets(path));

    // A one-sheet reader is told to choose a sheet.
    try {
        LayoutFile::Read(path);
        ADD_FAILURE() << "read as one sheet";
    } catch (const ChartError& error) {
        EXPECT_EQ(error.GetKind(), ChartError::Kind::BadFile);
        EXPECT_NE(std::string(error.what())
                      .find("'" + path +
                            "' lays its chart over 2 sheets: "
                            "choose the sheet to use (1 to 2)"),
                  std::string::npos)
            << error.what();
    }
    // One sheet of several is written only with its chart.
    EXPECT_THROW(LayoutFile::Write(folder.File("sheet2.cgats"), written.Sheet(2)), ChartError);
}

TEST(ChartSheetsTest, ChartOfOneSheetKeepsTheOneSheetFile) {
    TemporaryFolder folder;
    const std::string single = folder.File("single.cgats");
    const std::string chart = folder.File("chart.cgats");
    LayoutFile::Write(single, SmallLayout());
    LayoutFile::Write(chart, ChartSheets(SmallLayout()));
    EXPECT_EQ(Undated(ReadText(chart)), Undated(ReadText(single)));
    EXPECT_EQ(ReadText(chart).find("SHEET"), std::string::npos);
    const ChartSheets read = LayoutFile::ReadSheets(single);
    ExpectSameCharts(ChartSheets(SmallLayout()), read);
    ExpectSamePatches(LayoutFile::Read(single), read.Sheet(1));
}

TEST(ChartSheetsTest, RefusesLayoutFilesOfSeveralSheetsThatCannotBeRead) {
    TemporaryFolder folder;
    const std::string good = folder.File("good.cgats");
    LayoutFile::Write(good, SmallChart());
    const std::string text = ReadText(good);
    struct Case {
        const char* name;
        std::string content;
        const char* message;
    };
    const Case cases[] = {
        {"count", Rewritten(text, "SHEETS\t2", "SHEETS\t0"), "SHEETS must be from 1 to 1000"},
        {"sheet", Rewritten(text, "\t2\t0\t", "\t3\t0\t"), "has SHEET '3'; its sheets are 1 to 2"},
        {"no field", Rewritten(text, "\tSHEET\t", "\tPAGE\t"), "it has no field SHEET"},
        {"empty", Rewritten(text, "SHEETS\t2", "SHEETS\t3"), "no set lies on sheet 3 of 3"},
        {"strips", Rewritten(text, "SHEET_2_STRIPS\t2", "SHEET_2_STRIPS\t3"),
         "SHEET_2_STRIPS 3 of STRIP_PATCHES 3 do not fit its 5 patches"},
        {"last", Rewritten(text, "SHEET_2_LAST_PATCH_X\t30.000", "SHEET_2_LAST_PATCH_X\t40.000"),
         "SHEET_2_LAST_PATCH_X/Y (40.000, 26.500) is not where the geometry puts B2"},
        {"mark", Rewritten(text, "SHEET_2_MARK_3_Y\t26.500\n", ""), "SHEET_2_MARK_3_Y is missing"},
        {"id twice", Rewritten(text, "\n \"8\"", "\n \"1\""),
         "the SAMPLE_ID '1' lies on sheet 1 and on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.content, text);
        const std::string path = folder.File(std::string(c.name) + ".cgats");
        std::ofstream(path) << c.content;
        try {
            LayoutFile::ReadSheets(path);
            ADD_FAILURE() << "read";
        } catch (const ChartError& error) {
            EXPECT_EQ(error.GetKind(), ChartError::Kind::BadFile);
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        }
    }
}
