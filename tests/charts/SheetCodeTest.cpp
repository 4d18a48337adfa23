// SPDX-License-Identifier: MIT
// The code strip a sheet carries: what it says, where the planner puts it, and what the sheet
// check makes of a code strip read as the simulated printer prints it.
#include "Charts/Model/SheetCode.h"
#include "ChartFixtures.h"
#include "Charts/ChartError.h"
#include "Charts/Files/LayoutFile.h"
#include "Charts/Planning/ChartPlanner.h"
#include "Charts/Reading/SheetCheck.h"
#include "Subprocess.h"
#include "q5sim.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

using namespace Varneth::Charts;

namespace {

const char* const ColorReps[] = {"RGB", "CMY", "CMYK", "K", "W"};

// Three strips of 20 patches of random device values in `colorRep` on A4, with a code strip.
ChartLayout CodedLayout(const std::string& colorRep, unsigned seed,
                        const std::string& target = "chart.ti1") {
    const DeviceSpace space = *DeviceSpace::FromColorRep(colorRep);
    ChartGeometry g;
    g.paperWidth = 297;
    g.paperHeight = 210;
    g.patchWidth = g.patchPitch = g.patchHeight = 10;
    g.stripPitch = 12;
    g.firstPatch = {29, 18};
    g.strips = 3;
    g.stripPatches = 20;
    g.markSize = 6;
    g.markLine = 0.6;
    g.marks = {ChartPoint{11, 18}, ChartPoint{257, 18}, ChartPoint{11, 42}};
    std::mt19937 random(seed);
    std::vector<ChartPatch> patches;
    for (int i = 0; i < 60; ++i) {
        ChartPatch patch;
        patch.id = std::to_string(i + 1);
        patch.strip = i / 20;
        patch.index = i % 20;
        for (std::size_t c = 0; c < space.Channels(); ++c) {
            patch.device.push_back(double(random() % 101));
        }
        patches.push_back(patch);
    }
    ChartLayout layout(space, g, patches, target);
    layout.SetCodeStrip(true);
    return layout;
}

// The code strip of `layout` as the simulated printer prints it and its instrument reads
// it, with the paper `before` and `after` it where a scan would run onto it.
std::vector<Colour> Printed(const ChartLayout& layout, int from = 0, int to = -1,
                            bool before = false, bool after = false) {
    const int space = q5sim_printer_space(layout.Space().colorRep.c_str());
    const auto lab = [&](const std::vector<double>& device) {
        float spectrum[36], values[3];
        q5sim_printer_spectrum(space, device.data(), spectrum);
        q5sim_spectrum_to_lab(spectrum, values);
        return Colour{values[0], values[1], values[2]};
    };
    const std::vector<SheetCode::Patch> patches = SheetCode::Patches(layout);
    to = to < 0 ? static_cast<int>(patches.size()) : to;
    const std::vector<double> paper = SheetCode::Symbols(layout.Space())[0];
    std::vector<Colour> read;
    if (before) {
        read.push_back(lab(paper));
    }
    for (int i = from; i < to; ++i) {
        read.push_back(lab(patches[static_cast<std::size_t>(i)].device));
    }
    if (after) {
        read.push_back(lab(paper));
    }
    return read;
}

} // namespace

TEST(SheetCodeTest, SaysTheSheetAndTheCheckInPatchesEveryScanTellsApart) {
    std::mt19937 random(11);
    for (const char* colorRep : ColorReps) {
        SCOPED_TRACE(colorRep);
        const DeviceSpace space = *DeviceSpace::FromColorRep(colorRep);
        const int length = SheetCode::Length(space);
        EXPECT_EQ(length, space.kind == DeviceSpace::Kind::Rgb ||
                                  space.kind == DeviceSpace::Kind::Cmy ||
                                  space.kind == DeviceSpace::Kind::Cmyk
                              ? 16
                              : 20);
        int passed = 0, changed = 0;
        for (int sheet = 1; sheet <= 70; ++sheet) {
            const std::uint32_t check = random() & 0xFFFFu;
            const std::vector<int> code = SheetCode::Encode(space, sheet, check);
            ASSERT_EQ(static_cast<int>(code.size()), length);
            // Black first, never the paper at either end, never two neighbours alike: the
            // instrument recognises every patch of it and no more.
            EXPECT_EQ(code.front(), 1);
            EXPECT_NE(code.back(), 0);
            for (std::size_t i = 1; i < code.size(); ++i) {
                EXPECT_NE(code[i], code[i - 1]) << i;
            }
            const std::optional<SheetCode::Content> content = SheetCode::Decode(space, code);
            ASSERT_TRUE(content);
            EXPECT_EQ(content->sheet, (sheet - 1) % 64 + 1);
            EXPECT_EQ(content->check, check);
            // Read backwards (a sheet turned by 180 degrees), or one patch read as another:
            // seldom a code at all, and never this one.
            const std::vector<int> reversed(code.rbegin(), code.rend());
            const std::optional<SheetCode::Content> back = SheetCode::Decode(space, reversed);
            EXPECT_FALSE(back && back->check == check && back->sheet == content->sheet);
            const int symbols = static_cast<int>(SheetCode::Symbols(space).size());
            for (std::size_t i = 1; i + 1 < code.size(); ++i) {
                for (int other = 0; other < symbols; ++other) {
                    if (other == code[i] || other == code[i - 1] || other == code[i + 1]) {
                        continue;
                    }
                    std::vector<int> misread = code;
                    misread[i] = other;
                    ++changed;
                    passed += SheetCode::Decode(space, misread) ? 1 : 0;
                }
            }
        }
        // The check of both catches all but about one in 64.
        EXPECT_LT(passed * 20, changed) << passed << " of " << changed;
    }
}

TEST(SheetCodeTest, TheLayoutsCheckFollowsWhatMakesItAndSurvivesItsFile) {
    TemporaryFolder folder;
    const ChartLayout layout = CodedLayout("RGB", 1);
    const std::uint32_t check = SheetCode::LayoutCheck(layout);
    // Written and read back: the same check, so the sheet printed from the planner's layout
    // reads as the one of its file.
    LayoutFile::Write(folder.File("chart.cgats"), layout);
    const ChartLayout again = LayoutFile::Read(folder.File("chart.cgats"));
    EXPECT_TRUE(again.HasCodeStrip());
    EXPECT_EQ(SheetCode::LayoutCheck(again), check);
    EXPECT_EQ(SheetCode::CheckOf(again), check);

    // Another target name, device value, patch id or geometry: another check.
    std::vector<ChartPatch> patches = layout.Patches();
    patches[17].device[1] = patches[17].device[1] > 50 ? 10.0 : 90.0;
    const ChartLayout value(layout.Space(), layout.Geometry(), patches, layout.Target());
    patches = layout.Patches();
    patches[3].id = "x3";
    const ChartLayout id(layout.Space(), layout.Geometry(), patches, layout.Target());
    ChartGeometry moved = layout.Geometry();
    moved.firstPatch.y += 1.0;
    const ChartLayout geometry(layout.Space(), moved, layout.Patches(), layout.Target());
    const ChartLayout name(layout.Space(), layout.Geometry(), layout.Patches(), "other.ti1");
    for (const ChartLayout* other : {&value, &id, &geometry, &name}) {
        EXPECT_NE(SheetCode::LayoutCheck(*other), check);
    }
    // The sheet's number is not in the check; a chart's check, given, is.
    ChartLayout second = layout;
    second.SetSheet({2, 3, std::nullopt});
    EXPECT_EQ(SheetCode::LayoutCheck(second), check);
    second.SetSheet({2, 3, SheetCode::ChartCheck({&layout, &value, &id})});
    EXPECT_EQ(SheetCode::CheckOf(second), SheetCode::ChartCheck({&layout, &value, &id}));
    EXPECT_NE(SheetCode::ChartCheck({&layout, &value, &id}),
              SheetCode::ChartCheck({&layout, &id, &value}));

    // A layout file without the keyword (one made before code strips) has none.
    {
        std::ofstream file(folder.File("old.cgats"));
        std::ifstream in(folder.File("chart.cgats"));
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("SHEET_CODE", 0) != 0) {
                file << line << "\n";
            }
        }
    }
    EXPECT_FALSE(LayoutFile::Read(folder.File("old.cgats")).HasCodeStrip());
    EXPECT_TRUE(SheetCode::Patches(LayoutFile::Read(folder.File("old.cgats"))).empty());
}

TEST(SheetCodeTest, ThePlannerPutsItBelowTheLastStripAndA4KeepsItsPatches) {
    GenericDeviceColour generic;
    struct Case {
        const char* colorRep;
        const char* paper;
        double patch;
        int patches;
        int strips; // of a full sheet
        bool code;
    };
    const Case cases[] = {
        // A4 holds 15 strips of 25 with the code strip below the last, 7 mm from the edge.
        {"RGB", "A4", 10, 375, 15, true},
        {"CMYK", "A4", 10, 375, 15, true},
        {"K", "A4", 10, 375, 15, true},
        // Letter gives up its 16th strip for the code strip.
        {"RGB", "letter", 10, 23 * 15, 15, true},
        // Strips too short for a code strip: none, and the sheet keeps every strip.
        {"RGB", "A4", 20, 12 * 8, 8, false},
        {"W", "A5", 10, 17 * 10, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.colorRep) + " on " + c.paper);
        Target target;
        target.path = "full.ti1";
        target.space = *DeviceSpace::FromColorRep(c.colorRep);
        std::mt19937 random(5);
        for (int i = 0; i < c.patches; ++i) {
            TargetPatch patch;
            patch.id = std::to_string(i + 1);
            for (std::size_t ch = 0; ch < target.space.Channels(); ++ch) {
                patch.device.push_back(double(random() % 101));
            }
            target.patches.push_back(patch);
        }
        ChartPlanner::Settings settings;
        settings.paper = PaperSize::Parse(c.paper);
        settings.patchWidth = settings.patchHeight = c.patch;
        settings.minimumDifference = 0.0;
        ChartPlanner::Report report;
        const ChartLayout layout = ChartPlanner::Plan(target, settings, report);
        EXPECT_EQ(layout.Strips(), c.strips);
        EXPECT_EQ(layout.HasCodeStrip(), c.code);
        if (c.code) {
            const std::vector<SheetCode::Patch> code = SheetCode::Patches(layout);
            ASSERT_EQ(static_cast<int>(code.size()), SheetCode::Length(layout.Space()));
            const ChartPoint last = layout.Centre(layout.Strips() - 1, 0);
            EXPECT_DOUBLE_EQ(code.front().centre.x, last.x);
            EXPECT_DOUBLE_EQ(code.front().centre.y, last.y + layout.Geometry().stripPitch);
            EXPECT_LE(code.front().centre.y + c.patch / 2,
                      layout.Geometry().paperHeight - ChartStyle::CodeMargin);
            // One patch more and it no longer fits on one sheet.
            TargetPatch more;
            more.id = "more";
            more.device.assign(target.space.Channels(), 50.0);
            target.patches.push_back(more);
            EXPECT_THROW(ChartPlanner::Plan(target, settings, report), ChartError);
        }
    }
}

TEST(SheetCheckTest, TellsThisSheetFromAnotherSheetLayoutOrPlaceAsPrinted) {
    for (const char* colorRep : ColorReps) {
        SCOPED_TRACE(colorRep);
        const ChartLayout layout = CodedLayout(colorRep, 3);
        const SheetCheck check(layout, "chart.cgats");
        const double pitch = layout.Geometry().patchPitch;
        const int length = SheetCode::Length(layout.Space());

        // This sheet, also through an instrument's noise of 0.3 dE, many times.
        EXPECT_EQ(check.Judge(Printed(layout)), std::nullopt);
        std::mt19937 random(9);
        std::normal_distribution<double> noise(0.0, 0.3 / std::sqrt(3.0));
        for (int read = 0; read < 200; ++read) {
            std::vector<Colour> noisy = Printed(layout);
            for (Colour& lab : noisy) {
                for (double& v : lab) {
                    v += noise(random);
                }
            }
            ASSERT_EQ(check.Judge(noisy), std::nullopt) << read;
        }

        // A light patch the instrument's noise split in two is still one patch of the code.
        std::vector<Colour> split = Printed(layout);
        split.insert(split.begin() + 3, split[3]);
        EXPECT_EQ(check.Judge(split), std::nullopt);

        // Sheet 3 of the same chart where sheet 2 is wanted.
        ChartLayout second = layout, third = layout;
        second.SetSheet({2, 3, 0x1234u});
        third.SetSheet({3, 3, 0x1234u});
        EXPECT_EQ(SheetCheck(second, "chart.cgats").Judge(Printed(third)),
                  "the sheet on the table is sheet 3 of chart.cgats; this read wants sheet 2");
        EXPECT_EQ(SheetCheck(third, "chart.cgats").Judge(Printed(third)), std::nullopt);
        EXPECT_EQ(SheetCheck(second, "").Judge(Printed(third)),
                  "the sheet on the table is sheet 3 of this layout; this read wants sheet 2");
        // A sheet of another layout of the same geometry (another target, other colours).
        const ChartLayout other = CodedLayout(colorRep, 4, "other.ti1");
        EXPECT_EQ(check.Judge(Printed(other)), "the sheet on the table belongs to another layout");
        // Without a chart's check, sheet 2 of a chart is not this one-sheet layout.
        EXPECT_EQ(check.Judge(Printed(second)), "the sheet on the table belongs to another layout");

        // Slid one patch on or back along the strips: paper before the strip's start, or
        // after its end.
        EXPECT_EQ(check.SlideAlong(Printed(layout, 0, length - 1, true)), pitch);
        EXPECT_EQ(check.SlideAlong(Printed(layout, 2, length, false, true)), -2 * pitch);
        EXPECT_EQ(check.Judge(Printed(layout, 0, length - 1, true)),
                  "the sheet lies 10 mm from where it was taught: teach it again");
        EXPECT_EQ(check.SlideAlong(Printed(layout)), std::nullopt);

        // Nothing of the code where it should be, but where a turned sheet's lies; or nowhere.
        const std::vector<Colour> paper = Printed(layout, 0, 0, true);
        const std::vector<Colour> code = Printed(layout);
        EXPECT_TRUE(check.WouldLookTurned(paper));
        EXPECT_EQ(check.Judge(paper, &code), "the sheet lies turned by 180 degrees from where it "
                                             "was taught: turn it back, or teach it again");
        EXPECT_EQ(check.Judge(paper, &paper),
                  "the sheet does not lie where it was taught (its code strip is not where the "
                  "placement puts it): teach it again");
        // A strip of the chart read where the code strip should be is no code.
        EXPECT_NE(check.Judge(std::vector<Colour>(code.begin() + 1, code.end())), std::nullopt);
    }
}
