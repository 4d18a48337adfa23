// SPDX-License-Identifier: MIT
// The planner: paper names, and a large target laid out with its neighbours apart.
#include "Charts/Planning/ChartPlanner.h"
#include "Charts/ChartError.h"
#include "Charts/Model/Colour.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace Varneth::Charts;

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
    const auto colourAt = [&](int strip, int index) {
        const ChartPatch& patch = layout.At(strip, index);
        return patch.expected ? *patch.expected : generic.Lab(rgb, patch.device);
    };
    double smallest = 1e9;
    for (int strip = 0; strip < layout.Strips(); ++strip) {
        for (int index = 0; index < layout.PatchesInStrip(strip); ++index) {
            const Colour here = colourAt(strip, index);
            if (index > 0) {
                smallest = std::min(smallest, DeltaE00(here, colourAt(strip, index - 1)));
            }
            if (strip > 0) {
                smallest = std::min(smallest, DeltaE00(here, colourAt(strip - 1, index)));
            }
        }
    }
    EXPECT_GE(smallest, settings.minimumDifference);
    EXPECT_DOUBLE_EQ(smallest, report.smallestDifference);
    // The progress rises to all of the patches.
    ASSERT_GE(told.size(), 2u);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.back(), 10000u);
}
