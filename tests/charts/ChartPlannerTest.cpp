// SPDX-License-Identifier: MIT
// The planner: paper names, and a large target laid out with its neighbours apart.
#include "Charts/Planning/ChartPlanner.h"
#include "Charts/ChartError.h"
#include "Charts/Model/Colour.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace Varneth::Charts;

namespace {

// A target of `count` random patches of the space, seeded, with the colours the planner
// would guess for them given as the expected ones (so that a test checks with the colours
// the ordering used), and some paper whites among them as target generators add.
Target RandomTarget(const std::string& colorRep, int count, unsigned seed) {
    const DeviceSpace space = *DeviceSpace::FromColorRep(colorRep);
    GenericDeviceColour generic;
    Target target;
    target.path = "/somewhere/random-" + colorRep + ".ti1";
    target.space = space;
    target.keywords = {{"TOTAL_INK_LIMIT", "300.0"}};
    std::mt19937 random(seed);
    for (int i = 0; i < count; ++i) {
        TargetPatch patch;
        patch.id = std::to_string(i + 1);
        for (std::size_t c = 0; c < space.Channels(); ++c) {
            patch.device.push_back(i % 50 == 0 ? (space.kind == DeviceSpace::Kind::Rgb ? 100 : 0)
                                               : double(random() % 101));
        }
        patch.expected = generic.Lab(space, patch.device);
        target.patches.push_back(patch);
    }
    return target;
}

// The smallest CIEDE2000 between neighbours of the sheet, along its strips and across to
// the strip before, from the patches' expected colours (the spacers' guessed).
double SmallestNeighbourDifference(const ChartLayout& sheet) {
    GenericDeviceColour generic;
    const auto colourAt = [&](int strip, int index) {
        const ChartPatch& patch = sheet.At(strip, index);
        return patch.expected ? *patch.expected : generic.Lab(sheet.Space(), patch.device);
    };
    double smallest = 1e9;
    for (int strip = 0; strip < sheet.Strips(); ++strip) {
        for (int index = 0; index < sheet.PatchesInStrip(strip); ++index) {
            const Colour here = colourAt(strip, index);
            if (index > 0) {
                smallest = std::min(smallest, DeltaE00(here, colourAt(strip, index - 1)));
            }
            if (strip > 0) {
                smallest = std::min(smallest, DeltaE00(here, colourAt(strip - 1, index)));
            }
        }
    }
    return smallest;
}

} // namespace

TEST(ChartPlannerTest, PapersAreNamedInAnyCaseAsTheStyleTableNamesThem) {
    struct Case {
        const char* text;
        const char* name;
        double width;
        double height;
    };
    const Case cases[] = {
        {"A4", "A4", 297.0, 210.0},           {"a4", "A4", 297.0, 210.0},
        {"A2", "A2", 594.0, 420.0},           {"a2", "A2", 594.0, 420.0},
        {"Letter", "letter", 279.4, 215.9},   {"LEGAL", "legal", 355.6, 215.9},
        {"tAbLoId", "tabloid", 431.8, 279.4}, {"a5", "A5", 210.0, 148.0},
        {"300x200", "300x200", 300.0, 200.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const PaperSize paper = PaperSize::Parse(c.text);
        EXPECT_EQ(paper.name, c.name);
        EXPECT_DOUBLE_EQ(paper.width, c.width);
        EXPECT_DOUBLE_EQ(paper.height, c.height);
    }
    for (const char* text : {"B7", "A44", "A", "A 4", "", "letters", "a4x"}) {
        SCOPED_TRACE(text);
        try {
            PaperSize::Parse(text);
            ADD_FAILURE() << "accepted";
        } catch (const ChartError& error) {
            EXPECT_EQ(error.GetKind(), ChartError::Kind::Setting);
            EXPECT_EQ(std::string(error.what()),
                      "unknown paper '" + std::string(text) +
                          "' (A5, A4, A3, A2, letter, legal, tabloid, or WxH in mm such as "
                          "300x200)");
        }
    }
}

TEST(ChartPlannerTest, TenThousandPatchesEachOnceWithTheirNeighboursApart) {
    // Random RGB values with the colours the planner would guess for them given as the
    // expected ones, so that the test checks with the colours the ordering used.
    const DeviceSpace rgb = *DeviceSpace::FromColorRep("RGB");
    GenericDeviceColour generic;
    Target target;
    target.path = "large.ti1";
    target.space = rgb;
    std::mt19937 random(7);
    for (int i = 0; i < 10000; ++i) {
        TargetPatch patch;
        patch.id = std::to_string(i + 1);
        patch.device = {double(random() % 101), double(random() % 101), double(random() % 101)};
        patch.expected = generic.Lab(rgb, patch.device);
        target.patches.push_back(patch);
    }
    ChartPlanner::Settings settings;
    settings.paper = PaperSize::Parse("1500x1500");
    std::vector<std::size_t> told;
    settings.progress = [&told](std::size_t placed, std::size_t patches) {
        EXPECT_EQ(patches, 10000u);
        told.push_back(placed);
    };
    ChartPlanner::Report report;
    const ChartLayout layout = ChartPlanner::Plan(target, settings, report);

    EXPECT_TRUE(report.fromExpected);
    EXPECT_EQ(layout.TargetPatches(), 10000);
    std::set<std::string> ids;
    for (const ChartPatch& patch : layout.Patches()) {
        EXPECT_TRUE(ids.insert(patch.id).second) << patch.id << " twice";
    }
    // Every neighbour, along the strip and across to the strip before, at least the
    // minimum apart, and the report's smallest difference the smallest there is.
    const double smallest = SmallestNeighbourDifference(layout);
    EXPECT_GE(smallest, settings.minimumDifference);
    EXPECT_DOUBLE_EQ(smallest, report.smallestDifference);
    // The progress rises to all of the patches.
    ASSERT_GE(told.size(), 2u);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.back(), 10000u);
}

TEST(ChartPlannerTest, ASpacerGoesInOnlyWhereNoWaitingPatchFits) {
    const DeviceSpace rgb = *DeviceSpace::FromColorRep("RGB");
    GenericDeviceColour generic;
    std::vector<Target> targets;
    // More whites than can stand apart without spacers, among random colours: a target
    // whose crowding is counted pair by pair and one where it is estimated.
    for (const int count : {400, 2000}) {
        Target target;
        target.path = "whites.ti1";
        target.space = rgb;
        std::mt19937 random(static_cast<unsigned>(count));
        for (int i = 0; i < count; ++i) {
            TargetPatch patch;
            patch.id = std::to_string(i + 1);
            patch.device = i % 20 < 11
                               ? std::vector<double>{100, 100, 100}
                               : std::vector<double>{double(random() % 101), double(random() % 101),
                                                     double(random() % 101)};
            target.patches.push_back(patch);
        }
        targets.push_back(target);
    }
    // White and a pale pink that differ by the minimum but lie in one cell of the estimate's
    // grid, the whites first: whatever fits beside a white comes late in its cell.
    const Colour white{100.0, 0.5, 0.5};
    const Colour pink{92.0, 16.0, 16.0};
    ASSERT_GE(DeltaE00(white, pink), ChartStyle::DefaultDifference);
    Target pale;
    pale.path = "pale.ti1";
    pale.space = rgb;
    for (int i = 0; i < 700; ++i) {
        TargetPatch patch;
        patch.id = std::to_string(i + 1);
        patch.device =
            i < 350 ? std::vector<double>{100, 100, 100} : std::vector<double>{100, 90, 90};
        patch.expected = i < 350 ? white : pink;
        pale.patches.push_back(patch);
    }
    targets.push_back(pale);

    for (const Target& target : targets) {
        const int count = static_cast<int>(target.patches.size());
        SCOPED_TRACE(target.path + " of " + std::to_string(count));
        ChartPlanner::Settings settings;
        settings.paper = PaperSize::Parse("1000x1000");
        ChartPlanner::Report report;
        const ChartLayout layout = ChartPlanner::Plan(target, settings, report);
        ASSERT_EQ(layout.TargetPatches(), count);

        // The chart in its order, A1, A2, ..., B1, ...
        const int stripPatches = layout.Geometry().stripPatches;
        std::vector<const ChartPatch*> places(layout.Patches().size());
        for (const ChartPatch& patch : layout.Patches()) {
            places[patch.strip * stripPatches + patch.index] = &patch;
        }
        std::vector<Colour> colours;
        for (const ChartPatch* patch : places) {
            ASSERT_NE(patch, nullptr);
            colours.push_back(patch->expected ? *patch->expected : generic.Lab(rgb, patch->device));
        }
        // How far a colour would lie from the neighbours of a place.
        const auto nearest = [&](const Colour& colour, std::size_t place) {
            double smallest = 1e9;
            if (place % stripPatches > 0) {
                smallest = std::min(smallest, DeltaE00(colour, colours[place - 1]));
            }
            if (place >= static_cast<std::size_t>(stripPatches)) {
                smallest = std::min(smallest, DeltaE00(colour, colours[place - stripPatches]));
            }
            return smallest;
        };
        int fallbacks = 0;
        for (std::size_t place = 0; place < places.size(); ++place) {
            if (!places[place]->spacer) {
                // Closer than the minimum only right after a spacer that did not help.
                if (nearest(colours[place], place) < settings.minimumDifference) {
                    ++fallbacks;
                    ASSERT_GT(place, 0u);
                    EXPECT_TRUE(places[place - 1]->spacer) << places[place]->Location();
                }
                continue;
            }
            // No patch placed later would have fitted here.
            for (std::size_t later = place + 1; later < places.size(); ++later) {
                if (!places[later]->spacer) {
                    ASSERT_LT(nearest(colours[later], place), settings.minimumDifference)
                        << places[later]->id << " would fit at " << places[place]->Location();
                }
            }
        }
        EXPECT_EQ(fallbacks > 0, report.smallestDifference < settings.minimumDifference);
    }
}

TEST(ChartPlannerTest, ALargeTargetIsLaidEvenlyOverTheSheetsItNeeds) {
    struct Case {
        const char* colorRep;
        int patches;
        int sheets; // of A4, 375 places each with 10 mm patches
    };
    for (const Case& c : {Case{"CMYK", 1617, 5}, Case{"RGB", 400, 2}}) {
        SCOPED_TRACE(c.colorRep);
        const Target target = RandomTarget(c.colorRep, c.patches, 24u);
        ChartPlanner::Settings settings;
        std::vector<std::size_t> told;
        settings.progress = [&](std::size_t placed, std::size_t patches) {
            EXPECT_EQ(patches, static_cast<std::size_t>(c.patches));
            told.push_back(placed);
        };
        ChartPlanner::Report report;
        const ChartSheets chart = ChartPlanner::PlanSheets(target, settings, report);
        ASSERT_EQ(chart.Count(), c.sheets);
        EXPECT_EQ(chart.Target(), "random-" + std::string(c.colorRep) + ".ti1");
        EXPECT_EQ(chart.TargetKeywordValues(), target.keywords);

        // Balanced: each sheet as many of the target's patches as the others or one fewer.
        int fewest = c.patches, most = 0;
        double smallest = 1e9;
        for (const ChartLayout& sheet : chart.Sheets()) {
            SCOPED_TRACE("sheet " + std::to_string(sheet.SheetNumber()));
            fewest = std::min(fewest, sheet.TargetPatches());
            most = std::max(most, sheet.TargetPatches());
            EXPECT_EQ(sheet.SheetCount(), c.sheets);
            EXPECT_DOUBLE_EQ(sheet.Geometry().paperWidth, 297.0);
            EXPECT_LE(sheet.Strips(), 15);
            EXPECT_EQ(sheet.At(0, 0).Location(), "A1");
            // Every sheet keeps its neighbours apart, and the report tells the smallest.
            const double sheetSmallest = SmallestNeighbourDifference(sheet);
            EXPECT_GE(sheetSmallest, settings.minimumDifference);
            smallest = std::min(smallest, sheetSmallest);
        }
        EXPECT_LE(most - fewest, 1);
        EXPECT_DOUBLE_EQ(report.smallestDifference, smallest);

        // Every patch of the target once, and the chart's order the target's.
        ASSERT_EQ(chart.TargetPatches(), c.patches);
        for (int i = 0; i < c.patches; ++i) {
            const ChartPatch& patch = chart.Patch(chart.TargetOrder()[i]);
            ASSERT_EQ(patch.id, target.patches[i].id);
            EXPECT_EQ(patch.device, target.patches[i].device);
        }
        // Spacers numbered over the whole chart.
        for (int n = 1; n <= chart.Spacers(); ++n) {
            const auto spacer = chart.Find("spacer" + std::to_string(n));
            ASSERT_TRUE(spacer) << n;
            EXPECT_TRUE(chart.Patch(*spacer).spacer);
        }
        // The progress counts over the whole target.
        ASSERT_FALSE(told.empty());
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
        EXPECT_EQ(told.back(), static_cast<std::size_t>(c.patches));
    }
}

TEST(ChartPlannerTest, ATargetOnOneSheetIsLaidAsBeforeAndSheetsAreLimited) {
    // One that fits: the chart of one sheet is the one-sheet plan.
    const Target small = RandomTarget("RGB", 300, 5u);
    ChartPlanner::Settings settings;
    ChartPlanner::Report report;
    const ChartLayout single = ChartPlanner::Plan(small, settings, report);
    const ChartSheets chart = ChartPlanner::PlanSheets(small, settings, report);
    ASSERT_EQ(chart.Count(), 1);
    ASSERT_EQ(chart.Sheet(1).Patches().size(), single.Patches().size());
    for (std::size_t i = 0; i < single.Patches().size(); ++i) {
        EXPECT_EQ(chart.Sheet(1).Patches()[i].id, single.Patches()[i].id);
        EXPECT_EQ(chart.Sheet(1).Patches()[i].Location(), single.Patches()[i].Location());
    }

    // One that does not: refused on one sheet as before, and on fewer sheets than it needs.
    const Target large = RandomTarget("CMYK", 1617, 24u);
    struct Case {
        int sheets;
        std::string message;
    };
    const Case cases[] = {
        {1, "do not fit on A4: 15 strips of 25 patches of 10.0 x 10.0 mm hold 375"},
        {4, "1617 patches do not fit on 4 sheets of A4: 15 strips of 25 patches of 10.0 x 10.0 "
            "mm hold 375 a sheet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheets);
        settings.sheets = c.sheets;
        try {
            ChartPlanner::PlanSheets(large, settings, report);
            ADD_FAILURE() << "laid out";
        } catch (const ChartError& error) {
            EXPECT_EQ(error.GetKind(), ChartError::Kind::DoesNotFit);
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
            if (c.sheets == 1) {
                EXPECT_EQ(std::string(error.what()).rfind("1617 patches", 0), 0u) << error.what();
            }
        }
    }
    // At most as many as allowed, as few as hold it.
    settings.sheets = 7;
    EXPECT_EQ(ChartPlanner::PlanSheets(large, settings, report).Count(), 5);
    for (int sheets : {-1, ChartStyle::MostSheets + 1}) {
        settings.sheets = sheets;
        EXPECT_THROW(ChartPlanner::PlanSheets(large, settings, report), ChartError);
    }
}
