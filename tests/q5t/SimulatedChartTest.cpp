// SPDX-License-Identifier: MIT
// q5t on the simulated table with a printed chart: --sim-chart, --sim-placement, --sim-noise,
// and where the teaching patches lie for teach --from-simulator.
#include "Charts/Files/LayoutFile.h"
#include "Charts/Model/ChartLayout.h"
#include "Charts/Table/HostLibrary.h"
#include "Failures/HostError.h"
#include "Output/Numbers.h"
#include "Q5tFixture.h"
#include "Table/SimulatorControl.h"
#include "q5sim.h"

#include <cmath>

using namespace Varneth::Charts;
using namespace Varneth::Tools::q5t;

namespace {

// Two strips of three RGB patches and a last strip of one, with crosses for corner marks.
ChartLayout SmallLayout(double firstGreen = 100.0) {
    ChartGeometry g;
    g.paperWidth = 100;
    g.paperHeight = 60;
    g.patchWidth = g.patchPitch = 10;
    g.patchHeight = 8;
    g.stripPitch = 12;
    g.firstPatch = {20, 15};
    g.strips = 3;
    g.stripPatches = 3;
    g.markSize = 6;
    g.markLine = 0.5;
    g.marks = {ChartPoint{8, 15}, ChartPoint{62, 15}, ChartPoint{8, 39}};
    std::vector<ChartPatch> patches;
    const double values[7][3] = {{100, firstGreen, 100}, {100, 0, 0}, {0, 100, 0},  {0, 0, 100},
                                 {50, 50, 50},           {0, 0, 0},   {100, 100, 0}};
    for (int i = 0; i < 7; ++i) {
        ChartPatch patch;
        patch.id = std::to_string(i + 1);
        patch.strip = i / 3;
        patch.index = i % 3;
        patch.device.assign(values[i], values[i] + 3);
        patches.push_back(patch);
    }
    return ChartLayout(*DeviceSpace::FromColorRep("RGB"), g, patches, "small.ti1");
}

class SimulatedChart : public Q5tFixture {
protected:
    void SetUp() override {
        Q5tFixture::SetUp();
        layout_ = folder_.File("small.cgats");
        LayoutFile::Write(layout_, SmallLayout());
    }

    // Where the world has a point of the printed chart.
    static Point OnTable(const ChartPoint& point) {
        Point table;
        EXPECT_EQ(q5sim_chart_to_table(0, point.x, point.y, &table.x, &table.y), 0);
        return table;
    }

    std::string layout_;
};

} // namespace

TEST_F(SimulatedChart, ChartOfTheLayoutLiesWhereThePlacementPutsIt) {
    const Outcome run = Run({"--sim-chart", layout_, "--sim-placement", "150,120,1.5", "home"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(q5sim_printed_chart_on_table(0), 1);
    double x, y, degrees, scale;
    ASSERT_EQ(q5sim_printed_chart_placement(0, &x, &y, &degrees, &scale), 0);
    EXPECT_EQ(x, 150.0);
    EXPECT_EQ(y, 120.0);
    EXPECT_EQ(degrees, 1.5);
    EXPECT_EQ(scale, 1.0);

    // Every patch of the layout, printed from its device values where the layout puts it.
    const ChartLayout layout = SmallLayout();
    ASSERT_EQ(q5sim_printed_patch_count(0), 7);
    for (int i = 0; i < 7; ++i) {
        const ChartPatch& patch = layout.Patches()[size_t(i)];
        const Point centre = OnTable(layout.Centre(patch));
        float under[36], printed[36];
        ASSERT_EQ(q5sim_surface_spectrum(0, centre.x, centre.y, under), 0);
        ASSERT_EQ(q5sim_printer_spectrum(Q5SIM_SPACE_RGB, patch.device.data(), printed), 0);
        EXPECT_TRUE(std::equal(under, under + 36, printed)) << patch.Location();
    }
    // The corner marks are the layout's crosses.
    float black[36], under[36];
    const double none[3] = {0, 0, 0};
    q5sim_printer_spectrum(Q5SIM_SPACE_RGB, none, black);
    for (const ChartPoint& arm : {ChartPoint{62 + 2.9, 15}, ChartPoint{8, 39 - 2.9}}) {
        const Point p = OnTable(arm);
        q5sim_surface_spectrum(0, p.x, p.y, under);
        EXPECT_TRUE(std::equal(under, under + 36, black)) << arm.x << "," << arm.y;
    }

    // Only --sim-chart: the chart lies at the default placement.
    ASSERT_EQ(Run({"--sim-chart", layout_, "position"}).exitCode, 0);
    ASSERT_EQ(q5sim_printed_chart_placement(0, &x, &y, &degrees, &scale), 0);
    EXPECT_EQ(x, 100.0);
    EXPECT_EQ(degrees, 0.0);
    // With a scale, and a placement alone moving the chart already there.
    ASSERT_EQ(Run({"--sim-placement", "200,90,-2,1.01", "position"}).exitCode, 0);
    ASSERT_EQ(q5sim_printed_chart_placement(0, &x, &y, &degrees, &scale), 0);
    EXPECT_EQ(x, 200.0);
    EXPECT_EQ(degrees, -2.0);
    EXPECT_EQ(scale, 1.01);
    // A world of several tables is built first, then the chart laid in it.
    ASSERT_EQ(Run({"--sim-tables", "2", "--sim-chart", layout_, "position"}).exitCode, 0);
    EXPECT_EQ(q5sim_table_count(), 2);
    EXPECT_EQ(q5sim_printed_chart_on_table(0), 1);
}

TEST_F(SimulatedChart, TeachingPointsAreWhereTheSimulatedChartLies) {
    HostLibrary library(SimulatedLibrary());
    SimulatorControl simulator(library);
    const ChartLayout layout = SmallLayout();
    try {
        simulator.TeachingPoints(layout);
        ADD_FAILURE() << "no chart on the table";
    } catch (const HostError& error) {
        EXPECT_STREQ(error.what(), "no printed chart lies on the simulated table (lay one with "
                                   "--sim-chart LAYOUT)");
        EXPECT_EQ(error.GetExitCode(), ExitUsage);
    }
    simulator.PrintChart(layout);
    simulator.PlaceChart(180.0, 140.0, 1.0, 1.002);
    const auto points = simulator.TeachingPoints(layout);
    const auto teaching = layout.TeachingPatches();
    for (size_t i = 0; i < 3; ++i) {
        const Point expected = OnTable(layout.Centre(*teaching[i]));
        EXPECT_EQ(points[i].x, expected.x) << i;
        EXPECT_EQ(points[i].y, expected.y) << i;
    }
    // A1 at chart (20, 15): 1 degree and 0.2 % from the corner at (180, 140).
    const double a = 3.14159265358979323846 / 180.0;
    EXPECT_NEAR(points[0].x, 180.0 + 1.002 * (20 * std::cos(a) - 15 * std::sin(a)), 1e-9);
    EXPECT_NEAR(points[0].y, 140.0 + 1.002 * (20 * std::sin(a) + 15 * std::cos(a)), 1e-9);
    // Another layout than the one printed is refused.
    try {
        simulator.TeachingPoints(SmallLayout(90.0));
        ADD_FAILURE() << "another layout";
    } catch (const HostError& error) {
        EXPECT_STREQ(error.what(), "the chart on the simulated table is not the one of this "
                                   "layout (lay it with --sim-chart LAYOUT)");
    }
}

TEST_F(SimulatedChart, BadSimulatorOptionsAreRefusedByName) {
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string says;
    } cases[] = {
        {{"--sim-placement", "150,120", "home"},
         ExitUsage,
         "q5t: --sim-placement takes X,Y,DEGREES or X,Y,DEGREES,SCALE, not '150,120'\n"},
        {{"--sim-placement", "150,1x,0", "home"},
         ExitUsage,
         "q5t: --sim-placement: the chart's y must be a number, not '1x'\n"},
        {{"--sim-chart", "LAYOUT", "--sim-placement", "10,5,0", "home"},
         ExitUsage,
         "q5t: the chart cannot lie on the simulated table at 10.00,5.00 turned by 0.00 "
         "degrees: the paper would cover the white tile\n"},
        {{"--sim-chart", "LAYOUT", "--sim-placement", "100,100,0,0.1", "home"},
         ExitUsage,
         "q5t: the chart cannot lie on the simulated table at 100.00,100.00 turned by 0.00 "
         "degrees: a placement needs a finite offset and rotation and a scale of 0.5 to 2\n"},
        {{"--sim-placement", "100,100,0", "home"},
         ExitUsage,
         "q5t: --sim-placement moves a printed chart, and none lies on the simulated table: "
         "give --sim-chart LAYOUT\n"},
        {{"--sim-noise", "2", "home"},
         ExitUsage,
         "q5t: the simulated instrument's noise must lie in 0 to 1 dE, not 2.000\n"},
        {{"--sim-noise", "0.02,x", "home"},
         ExitUsage,
         "q5t: --sim-noise: the seed must be a whole number of at least 0, not 'x'\n"},
        {{"--sim-chart", "/nonexistent/layout.cgats", "home"}, ExitHostFailure, ""},
    };
    for (const auto& c : cases) {
        ResetLibrary();
        q5sim_reset();
        std::vector<std::string> args = c.args;
        for (std::string& arg : args) {
            arg = arg == "LAYOUT" ? layout_ : arg;
        }
        const Outcome run = Run(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        if (!c.says.empty()) {
            EXPECT_EQ(run.err, c.says);
        }
        EXPECT_EQ(q5sim_printed_chart_on_table(0), 0) << run.err;
    }
    // A sheet printed but refused its place is not on the table for a placement alone.
    ASSERT_EQ(Run({"--sim-chart", layout_, "--sim-placement", "10,5,0", "home"}).exitCode,
              ExitUsage);
    const Outcome alone = Run({"--sim-placement", "150,120,0", "position"});
    EXPECT_EQ(alone.exitCode, ExitUsage);
    EXPECT_EQ(alone.err, "q5t: --sim-placement moves a printed chart, and none lies on the "
                         "simulated table: give --sim-chart LAYOUT\n");
    EXPECT_EQ(q5sim_printed_chart_on_table(0), 0);
    // The real-USB build has no simulator to shape.
    const Outcome usb = Run({"--usb", "--sim-noise", "0.02", "home"});
    EXPECT_EQ(usb.exitCode, ExitHostFailure);
    EXPECT_NE(usb.err.find("is not the simulated-table build"), std::string::npos) << usb.err;
}

TEST_F(SimulatedChart, KeptChartIsReadByLaterCommands) {
    // The same chart in this process's world, to know where its first strip lies.
    HostLibrary library(SimulatedLibrary());
    SimulatorControl simulator(library);
    const ChartLayout layout = SmallLayout();
    simulator.PrintChart(layout);
    const auto firstStrip = [&](double x, double y, double degrees) {
        simulator.PlaceChart(x, y, degrees, 1.0);
        const Point first = OnTable({layout.Centre(0, 0).x - 2.5, layout.Centre(0, 0).y});
        const Point last = OnTable({layout.Centre(0, 2).x + 2.5, layout.Centre(0, 2).y});
        return std::vector<std::string>{FormatFixed(first.x, 3), FormatFixed(first.y, 3),
                                        FormatFixed(last.x, 3), FormatFixed(last.y, 3)};
    };

    const std::vector<std::string> state = {"Q5SIM_STATE=" + folder_.File("table")};
    const auto q5t = [&](std::vector<std::string> args) {
        args.insert(args.begin(), Q5tExecutable());
        return RunProcess(args, state);
    };
    // Each scan in a process of its own; the measurements it wrote.
    const auto scan = [&](const std::vector<std::string>& strip) {
        std::vector<std::string> args = {"scan"};
        args.insert(args.end(), strip.begin(), strip.end());
        args.insert(args.end(),
                    {"--cgats", folder_.File("a.cgats"), "--png", folder_.File("a.png")});
        const ProcessResult run = q5t(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out.rfind("wrote 3 patches to ", 0), 0u) << run.out;
        const std::string text = ReadText(folder_.File("a.cgats"));
        return text.substr(text.find("\nBEGIN_DATA\n"));
    };

    const ProcessResult laid = q5t({"--sim-chart", layout_, "--sim-placement", "150,120,1",
                                    "--sim-noise", "0.03,5", "calibrate"});
    ASSERT_EQ(laid.exitCode, 0) << laid.err;
    const std::vector<std::string> strip = firstStrip(150.0, 120.0, 1.0);
    // The instrument's noise is kept with its draws: the next read is not the same again.
    EXPECT_NE(scan(strip), scan(strip));

    // A placement alone moves the chart a former command laid.
    ASSERT_EQ(q5t({"--sim-placement", "200,90,-2", "position"}).exitCode, 0);
    scan(firstStrip(200.0, 90.0, -2.0));
}

TEST_F(SimulatedChart, DemoDoesNotPassOverAPrintedChart) {
    const Outcome demo = Run({"--sim-chart", layout_, "demo", "--out", folder_.File("demo")});
    EXPECT_EQ(demo.exitCode, ExitUsage);
    EXPECT_NE(demo.err.find("a printed chart lies in its place"), std::string::npos) << demo.err;
}

// --sim-real-time lets simulated time pass for real for the command it is given to, whatever
// the command; without it time passes only when something waits. The real-USB build has no
// simulated time to let pass.
TEST_F(SimulatedChart, RealTimeIsForTheCommandThatAsksForIt) {
    ASSERT_EQ(Run({"position"}).exitCode, 0);
    EXPECT_EQ(q5sim_is_real_time(), 0);
    const Outcome real = Run({"--sim-real-time", "position"});
    ASSERT_EQ(real.exitCode, 0) << real.err;
    EXPECT_EQ(q5sim_is_real_time(), 1);
    q5sim_set_real_time(0);

    const Outcome usb = Run({"--usb", "--sim-real-time", "position"});
    EXPECT_EQ(usb.exitCode, ExitHostFailure);
    EXPECT_NE(usb.err.find("is not the simulated-table build"), std::string::npos) << usb.err;
    // In a process of its own, a command that does not move finishes as it always did.
    const ProcessResult process = RunQ5t({"--sim-real-time", "position"});
    EXPECT_EQ(process.exitCode, 0) << process.err;
    EXPECT_NE(process.out.find("mm"), std::string::npos) << process.out;
    EXPECT_NE(Run({"--help"}).out.find("--sim-real-time"), std::string::npos);
}
