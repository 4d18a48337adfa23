// SPDX-License-Identifier: MIT
// Several printed sheets on the simulated table: --sim-sheet K[@X,Y,DEGREES[,SCALE]] with
// --sim-chart prints and lays sheets of a layout, without it moves sheets already laid, and
// --sim-placement alone moves the only one.
#include "ChartFixtures.h"
#include "Charts/Files/LayoutFile.h"
#include "Failures/HostError.h"
#include "Q5tFixture.h"
#include "Table/SimulatorControl.h"
#include "q5sim.h"

#include <array>

using namespace Varneth::Charts;
using namespace Varneth::Tools::q5t;

namespace {

class SimulatedSheets : public Q5tFixture {
protected:
    void SetUp() override {
        Q5tFixture::SetUp();
        two_ = folder_.File("two.cgats");
        LayoutFile::Write(two_, chart_);
    }

    static std::vector<int> Sheets() {
        int numbers[8] = {};
        const int count = q5sim_printed_sheets(0, numbers, 8);
        return std::vector<int>(numbers, numbers + std::max(count, 0));
    }

    // x, y, degrees, scale of a sheet on the table.
    static std::array<double, 4> Placement(int sheet) {
        std::array<double, 4> p{};
        EXPECT_EQ(q5sim_sheet_placement(0, sheet, &p[0], &p[1], &p[2], &p[3]), 0) << sheet;
        return p;
    }

    // Every patch of `layout` printed from its device values where its sheet lies.
    static void ExpectPrinted(const ChartLayout& layout) {
        const int sheet = layout.SheetNumber();
        ASSERT_EQ(q5sim_sheet_on_table(0, sheet), 1) << sheet;
        ASSERT_EQ(q5sim_sheet_patch_count(0, sheet), int(layout.Patches().size()));
        for (const ChartPatch& patch : layout.Patches()) {
            const ChartPoint centre = layout.Centre(patch);
            double x = 0, y = 0;
            ASSERT_EQ(q5sim_sheet_to_table(0, sheet, centre.x, centre.y, &x, &y), 0);
            float under[36], printed[36];
            ASSERT_EQ(q5sim_surface_spectrum(0, x, y, under), 0);
            ASSERT_EQ(q5sim_printer_spectrum(Q5SIM_SPACE_RGB, patch.device.data(), printed), 0);
            EXPECT_TRUE(std::equal(under, under + 36, printed))
                << "sheet " << sheet << " " << patch.Location();
        }
    }

    const ChartSheets chart_ = SmallChart();
    std::string two_;
};

} // namespace

TEST_F(SimulatedSheets, SheetsOfALayoutLieSideBySideEachWhereItsPlaceSays) {
    const Outcome laid = Run({"--sim-chart", two_, "--sim-sheet", "1@40,30,0", "--sim-sheet",
                              "2@340,30,1.5,1.01", "home"});
    ASSERT_EQ(laid.exitCode, 0) << laid.err;
    EXPECT_EQ(Sheets(), (std::vector<int>{1, 2}));
    EXPECT_EQ(Placement(1), (std::array<double, 4>{40, 30, 0, 1}));
    EXPECT_EQ(Placement(2), (std::array<double, 4>{340, 30, 1.5, 1.01}));
    ExpectPrinted(chart_.Sheet(1));
    ExpectPrinted(chart_.Sheet(2));

    // Teaching from the simulator finds each sheet by its number.
    HostLibrary library(SimulatedLibrary());
    SimulatorControl simulator(library);
    for (int sheet : {1, 2}) {
        const ChartLayout& layout = chart_.Sheet(sheet);
        const auto points = simulator.TeachingPoints(layout);
        const auto teaching = layout.TeachingPatches();
        for (size_t i = 0; i < 3; ++i) {
            const ChartPoint centre = layout.Centre(*teaching[i]);
            Point expected;
            ASSERT_EQ(q5sim_sheet_to_table(0, sheet, centre.x, centre.y, &expected.x, &expected.y),
                      0);
            EXPECT_EQ(points[i].x, expected.x) << sheet << " " << i;
            EXPECT_EQ(points[i].y, expected.y) << sheet << " " << i;
        }
    }

    // One sheet alone, at --sim-placement: every earlier sheet is taken away.
    ASSERT_EQ(
        Run({"--sim-chart", two_, "--sim-sheet", "2", "--sim-placement", "200,90,0", "position"})
            .exitCode,
        0);
    EXPECT_EQ(Sheets(), (std::vector<int>{2}));
    EXPECT_EQ(Placement(2), (std::array<double, 4>{200, 90, 0, 1}));
    ExpectPrinted(chart_.Sheet(2));
    try {
        simulator.TeachingPoints(chart_.Sheet(1));
        ADD_FAILURE() << "sheet 1 is not on the table";
    } catch (const HostError& error) {
        EXPECT_STREQ(error.what(), "sheet 1 of this layout does not lie on the simulated table "
                                   "(lay it with --sim-chart LAYOUT --sim-sheet 1)");
        EXPECT_EQ(error.GetExitCode(), ExitUsage);
    }
    // Without --sim-sheet, the layout's sheet 1 at the default placement.
    ASSERT_EQ(Run({"--sim-chart", two_, "position"}).exitCode, 0);
    EXPECT_EQ(Sheets(), (std::vector<int>{1}));
    EXPECT_EQ(Placement(1), (std::array<double, 4>{100, 100, 0, 1}));
    ExpectPrinted(chart_.Sheet(1));
}

TEST_F(SimulatedSheets, ALaidSheetMovesWithoutBeingPrintedAgain) {
    ASSERT_EQ(
        Run({"--sim-chart", two_, "--sim-sheet", "1@40,30,0", "--sim-sheet", "2@340,30,0", "home"})
            .exitCode,
        0);
    // Sheet 2 slides; sheet 1 stays, and the layout file is no longer needed.
    std::filesystem::remove(two_);
    const Outcome moved = Run({"--sim-sheet", "2@345,40,-1", "position"});
    ASSERT_EQ(moved.exitCode, 0) << moved.err;
    EXPECT_EQ(Placement(1), (std::array<double, 4>{40, 30, 0, 1}));
    EXPECT_EQ(Placement(2), (std::array<double, 4>{345, 40, -1, 1}));
    ExpectPrinted(chart_.Sheet(1));
    ExpectPrinted(chart_.Sheet(2));
    // Both at once, and a sheet given without its place goes where --sim-placement says.
    ASSERT_EQ(Run({"--sim-sheet", "1@40,200,0", "--sim-sheet", "2", "--sim-placement", "150,60,0",
                   "position"})
                  .exitCode,
              0);
    EXPECT_EQ(Placement(1), (std::array<double, 4>{40, 200, 0, 1}));
    EXPECT_EQ(Placement(2), (std::array<double, 4>{150, 60, 0, 1}));

    // --sim-placement alone cannot tell which of two to move.
    const Outcome which = Run({"--sim-placement", "300,200,0", "position"});
    EXPECT_EQ(which.exitCode, ExitUsage);
    EXPECT_EQ(which.err, "q5t: --sim-placement moves the only sheet on the simulated table, and "
                         "sheets 1 and 2 lie there: say which with --sim-sheet K@X,Y,DEGREES\n");
    EXPECT_EQ(Placement(2), (std::array<double, 4>{150, 60, 0, 1}));
    // With one sheet left it moves that one, whatever its number.
    ASSERT_EQ(q5sim_remove_sheet(0, 1), 0);
    const Outcome only = Run({"--sim-placement", "300,200,2", "position"});
    ASSERT_EQ(only.exitCode, 0) << only.err;
    EXPECT_EQ(Placement(2), (std::array<double, 4>{300, 200, 2, 1}));
    ExpectPrinted(chart_.Sheet(2));
}

TEST_F(SimulatedSheets, SheetsThatCannotLieThereAreRefusedByName) {
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--sim-chart", "TWO", "--sim-sheet", "1@40,30,0", "--sim-sheet", "2@120,30,0"},
         "q5t: sheet 2 cannot lie on the simulated table at 120.00,30.00 turned by 0.00 degrees: "
         "the paper would overlap sheet 1\n"},
        {{"--sim-chart", "TWO", "--sim-sheet", "2@10,5,0"},
         "q5t: sheet 2 cannot lie on the simulated table at 10.00,5.00 turned by 0.00 degrees: "
         "the paper would cover the white tile\n"},
        {{"--sim-chart", "TWO", "--sim-sheet", "1", "--sim-sheet", "2"},
         "q5t: sheet 2 cannot lie on the simulated table at 100.00,100.00 turned by 0.00 "
         "degrees: the paper would overlap sheet 1\n"},
        {{"--sim-chart", "TWO", "--sim-sheet", "3"},
         "q5t: TWO holds 2 sheets: there is no sheet 3\n"},
        {{"--sim-chart", "TWO", "--sim-sheet", "1", "--sim-sheet", "1@300,30,0"},
         "q5t: --sim-sheet 1 is given twice\n"},
        {{"--sim-chart", "TWO", "--sim-sheet", "1@40,30,0", "--sim-placement", "100,100,0"},
         "q5t: --sim-placement places a sheet given without its place, and every --sim-sheet "
         "gives its own\n"},
        {{"--sim-sheet", "x@1,2,3"},
         "q5t: --sim-sheet: the sheet must be a whole number of at least 1, not 'x'\n"},
        {{"--sim-sheet", "1@40,30"},
         "q5t: --sim-sheet takes K or K@X,Y,DEGREES or K@X,Y,DEGREES,SCALE, not '1@40,30'\n"},
        {{"--sim-sheet", "1@40,3y,0"},
         "q5t: --sim-sheet: the chart's y must be a number, not '3y'\n"},
        {{"--sim-sheet", "2"},
         "q5t: --sim-sheet K without --sim-chart moves sheet K: say where, as --sim-sheet "
         "K@X,Y,DEGREES\n"},
        {{"--sim-sheet", "2@300,30,0"},
         "q5t: --sim-sheet 2 moves sheet 2, and it does not lie on the simulated table: give "
         "--sim-chart LAYOUT\n"},
    };
    for (const auto& c : cases) {
        ResetLibrary();
        q5sim_reset();
        std::vector<std::string> args;
        for (const std::string& arg : c.args) {
            args.push_back(arg == "TWO" ? two_ : arg);
        }
        args.push_back("home");
        const Outcome run = Run(args);
        std::string says = c.says;
        if (const size_t at = says.find("TWO"); at != std::string::npos) {
            says.replace(at, 3, two_);
        }
        EXPECT_EQ(run.exitCode, ExitUsage) << run.err;
        EXPECT_EQ(run.err, says);
    }
    // A refused move leaves the sheets where they lay.
    ASSERT_EQ(
        Run({"--sim-chart", two_, "--sim-sheet", "1@40,30,0", "--sim-sheet", "2@340,30,0", "home"})
            .exitCode,
        0);
    EXPECT_EQ(Run({"--sim-sheet", "2@100,50,0", "position"}).exitCode, ExitUsage);
    EXPECT_EQ(Placement(2), (std::array<double, 4>{340, 30, 0, 1}));
}

// With Q5SIM_STATE the sheets stay for the next commands, each a process of its own.
TEST_F(SimulatedSheets, SheetsAreKeptForTheNextCommands) {
    const std::vector<std::string> state = {"Q5SIM_STATE=" + folder_.File("table")};
    const auto q5t = [&](std::vector<std::string> args) {
        args.insert(args.begin(), Q5tExecutable());
        return RunProcess(args, state);
    };
    const ProcessResult laid = q5t(
        {"--sim-chart", two_, "--sim-sheet", "1@40,30,0", "--sim-sheet", "2@340,30,0", "position"});
    ASSERT_EQ(laid.exitCode, 0) << laid.err;
    const ProcessResult moved = q5t({"--sim-sheet", "2@340,100,0", "position"});
    EXPECT_EQ(moved.exitCode, 0) << moved.err;
    // Sheet 2 now lies where sheet 1 cannot go; both are still there.
    const ProcessResult onto = q5t({"--sim-sheet", "1@300,110,0", "position"});
    EXPECT_EQ(onto.exitCode, ExitUsage);
    EXPECT_EQ(onto.err, "q5t: sheet 1 cannot lie on the simulated table at 300.00,110.00 turned "
                        "by 0.00 degrees: the paper would overlap sheet 2\n");
    const ProcessResult which = q5t({"--sim-placement", "300,200,0", "position"});
    EXPECT_EQ(which.exitCode, ExitUsage);
    EXPECT_NE(which.err.find("sheets 1 and 2 lie there"), std::string::npos) << which.err;
}
