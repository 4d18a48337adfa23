// SPDX-License-Identifier: MIT
// Each subcommand of q5t on the simulated table: its main path, and a way it fails.
#include "Output/Numbers.h"
#include "Q5tFixture.h"
#include "q5sim.h"

#include <fstream>

using Varneth::Tools::q5t::FormatFixed;

namespace {

void ExpectHeadAt(double x, double y) {
    double headX = 0.0;
    double headY = 0.0;
    ASSERT_EQ(q5sim_head_position(0, &headX, &headY), 0);
    EXPECT_NEAR(headX, x, 0.1);
    EXPECT_NEAR(headY, y, 0.1);
}

} // namespace

class CommandTest : public Q5tFixture {};

TEST_F(CommandTest, InfoDescribesLibraryTableAndInstrument) {
    const Outcome outcome = Run({"info"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_TRUE(HasField(outcome.out, "library version", "Version 1.1.0  Build 92")) << outcome.out;
    EXPECT_TRUE(HasField(outcome.out, "table", "connected")) << outcome.out;
    for (const char* label : {"firmware:", "table serial number:", "instrument serial:",
                              "absolute movements:", "resets:", "distance since reset:"}) {
        EXPECT_NE(outcome.out.find(label), std::string::npos) << label << "\n" << outcome.out;
    }
    EXPECT_EQ(outcome.err, "");
}

TEST_F(CommandTest, InfoOnAnUnpluggedTableSaysSoAndFails) {
    ASSERT_EQ(q5sim_converter_unplug(0, 1), 0);
    const Outcome outcome = Run({"info"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(HasField(outcome.out, "table", "not connected")) << outcome.out;
    EXPECT_NE(outcome.err.find("q5t: Q5_IsTableConnected failed with code 2: "), std::string::npos)
        << outcome.err;
}

TEST_F(CommandTest, InfoWithoutAnInstrumentInTheHeadSaysSoAndFails) {
    ASSERT_EQ(q5sim_set_instrument_in_head(0, -1), 0);
    const Outcome outcome = Run({"info"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(HasField(outcome.out, "table", "connected, no instrument in the head"))
        << outcome.out;
    EXPECT_EQ(outcome.out.find("firmware"), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.err, "q5t: Q5_IsTableConnected failed with code 100: No q5 device "
                           "connected to table\n");
}

TEST_F(CommandTest, MoveGoesThereInEachUnitAndPositionReadsItBack) {
    struct Case {
        const char* unit;
        const char* x;
        const char* y;
        double mmX;
        double mmY;
        const char* printed;
    };
    const Case cases[] = {{"mm", "20", "30.5", 20.0, 30.5, "20.00 30.50 mm"},
                          {"in", "1", "2", 25.4, 50.8, "1.0000 2.0000 in"},
                          {"table", "125", "2005", 12.5, 200.5, "125.0 2005.0 table"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        const Outcome moved = Run({"move", c.x, c.y, "--unit", c.unit});
        ASSERT_EQ(moved.exitCode, 0) << moved.err;
        EXPECT_EQ(moved.out, std::string("position: ") + c.printed + "\n");
        ExpectHeadAt(c.mmX, c.mmY);
        const Outcome read = Run({"position", "--unit=" + std::string(c.unit)});
        ASSERT_EQ(read.exitCode, 0) << read.err;
        EXPECT_EQ(read.out, std::string(c.printed) + "\n");
    }
}

TEST_F(CommandTest, MoveOutsideTheTableFailsWithTheLibrarysError) {
    const auto [homeX, homeY] = Home();
    const Outcome outcome = Run({"move", "2000", "2000"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err.rfind("q5t: Q5_SetPosition failed with code 102: ", 0), 0) << outcome.err;
    ExpectHeadAt(homeX, homeY);
}

TEST_F(CommandTest, VerboseAddsTheExtendedErrorInformation) {
    const Outcome plain = Run({"move", "2000", "2000"});
    const Outcome verbose = Run({"move", "2000", "2000", "--verbose"});
    EXPECT_EQ(plain.err.find("extended error information"), std::string::npos);
    const std::size_t extended = verbose.err.find("extended error information:\n");
    ASSERT_NE(extended, std::string::npos) << verbose.err;
    // The library's trace names the operations the failure passed through.
    EXPECT_NE(verbose.err.find("Varneth::DeviceDriver::Q5T::", extended), std::string::npos)
        << verbose.err;
}

TEST_F(CommandTest, HomeReturnsTheHeadHome) {
    const auto [homeX, homeY] = Home();
    ASSERT_EQ(Run({"move", "40", "40"}).exitCode, 0);
    ExpectHeadAt(40.0, 40.0);
    const Outcome outcome = Run({"home"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out,
              "position: " + FormatFixed(homeX, 2) + " " + FormatFixed(homeY, 2) + " mm\n");
    ExpectHeadAt(homeX, homeY);
}

TEST_F(CommandTest, HomeAndPositionOnAnUnpluggedTableFail) {
    ASSERT_EQ(q5sim_converter_unplug(0, 1), 0);
    for (const char* command : {"home", "position"}) {
        SCOPED_TRACE(command);
        const Outcome outcome = Run({command});
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err.rfind("q5t: Q5_", 0), 0) << outcome.err;
    }
}

TEST_F(CommandTest, FoilSwitchesAndReportsItsState) {
    for (const char* state : {"on", "off"}) {
        const Outcome outcome = Run({"foil", state});
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(outcome.out, std::string("foil: ") + state + "\n");
    }
}

TEST_F(CommandTest, CalibrateShowsProgressOnlyOnATerminal) {
    const Outcome quiet = Run({"calibrate"});
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "calibration: done\n");
    EXPECT_EQ(quiet.err, "");
    const Outcome shown = Run({"calibrate"}, true);
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.err.find("calibrating on the white tile"), std::string::npos);
    EXPECT_EQ(shown.err.substr(shown.err.size() - 11), "calibrated\n");
}

TEST_F(CommandTest, CalibrateOnADirtyTileFails) {
    // A smudge under the dirt check's second reading, 1 mm from home towards negative y.
    const auto [homeX, homeY] = Home();
    ASSERT_EQ(q5sim_set_tile_dirt_spot(0, homeX, homeY - 1.0, 0.5, 0.3), 0);
    const Outcome outcome = Run({"calibrate"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find("Q5_Calibrate failed with code 3: White base is dirty."),
              std::string::npos)
        << outcome.err;
}

TEST_F(CommandTest, ScanWritesOnePatchPerChartPatchOfTheRow) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_EQ(q5sim_chart_row_scan_line(0, 1, &x1, &y1, &x2, &y2), 0);
    const std::string cgats = folder_.File("row.cgats");
    const std::string png = folder_.File("row.png");
    const Outcome outcome = Run({"scan", std::to_string(x1), std::to_string(y1), std::to_string(x2),
                                 std::to_string(y2), "--cgats", cgats, "--png", png});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const int columns = q5sim_chart_columns(0);
    EXPECT_EQ(outcome.out,
              "wrote " + std::to_string(columns) + " patches to " + cgats + " and " + png + "\n");
    EXPECT_NE(ReadText(cgats).find("NUMBER_OF_SETS\t" + std::to_string(columns)),
              std::string::npos);
}

TEST_F(CommandTest, ScanWithoutAnInstrumentInTheHeadFailsAndWritesNothing) {
    ASSERT_EQ(q5sim_set_instrument_in_head(0, -1), 0);
    const std::string cgats = folder_.File("row.cgats");
    const Outcome outcome = Run(
        {"scan", "10", "100", "200", "100", "--cgats", cgats, "--png", folder_.File("row.png")});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.err.find("failed with code 100: No q5 device connected to table"),
              std::string::npos)
        << outcome.err;
    EXPECT_FALSE(std::ifstream(cgats).good());
}

TEST_F(CommandTest, ReadChartFailsWhenARowHasAnotherNumberOfPatches) {
    std::vector<std::string> args = {"read-chart"};
    std::vector<std::string> chart = ChartArguments();
    const int columns = q5sim_chart_columns(0);
    chart[4] = std::to_string(columns + 1);
    args.insert(args.end(), chart.begin(), chart.begin() + 5);
    args.insert(args.end(), {"--cgats", folder_.File("c.cgats"), "--png", folder_.File("c.png")});
    const Outcome outcome = Run(args);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "q5t: row A: the instrument recognised " + std::to_string(columns) +
                               " patches, the row has " + std::to_string(columns + 1) + "\n");
    EXPECT_FALSE(std::ifstream(folder_.File("c.cgats")).good());
}

TEST_F(CommandTest, OptionGetAndSet) {
    const Outcome version = Run({"option", "get", "Q5TVersion"});
    ASSERT_EQ(version.exitCode, 0) << version.err;
    EXPECT_EQ(version.out, "Version 1.1.0  Build 92  \n");
    // The unit of positions is the table property 5030, reached by its number.
    const Outcome set = Run({"option", "set", "Q5TUseableWithoutQ5", "yes"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(set.out, "");
}

TEST_F(CommandTest, OptionFailuresCarryTheLibrarysText) {
    const Outcome set = Run({"option", "set", "Q5TDeviceType", "Table7"});
    EXPECT_EQ(set.exitCode, 1);
    EXPECT_EQ(set.err, "q5t: Q5_SetOption(\"Q5TDeviceType\", \"Table7\") failed with code 10: "
                       "Invalid device ID-string\n");
    const Outcome get = Run({"option", "get", "Please throw an exception in the q5ax SDK"});
    EXPECT_EQ(get.exitCode, 1);
    EXPECT_NE(get.err.find("failed: You wanted a 'throw' in the q5ax SDK, I did it!"),
              std::string::npos)
        << get.err;
}

TEST_F(CommandTest, BadCommandLinesNeverReachTheTable) {
    const std::vector<std::vector<std::string>> lines = {
        {"move", "1"},
        {"move", "1", "north"},
        {"move", "1", "2", "--unit", "furlong"},
        {"position", "--unit"},
        {"foil", "maybe"},
        {"scan", "1", "2", "3"},
        {"read-chart", "1", "2", "3", "4"},
        {"read-chart", "1", "2", "3", "4", "0"},
        {"option", "get"},
        {"option", "set", "Q5TMoveSpeed"},
        {"option", "delete", "Q5TMoveSpeed"},
        {"sync-white"},
        {"calibrate", "now"},
        {"fly"},
        {"info", "--colour"},
        {"info", "--library", "a", "--usb"},
    };
    ASSERT_EQ(q5sim_converter_unplug(0, 1), 0);
    for (const auto& line : lines) {
        SCOPED_TRACE(line[0] + (line.size() > 1 ? " " + line[1] : std::string()));
        const Outcome outcome = Run(line);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err.rfind("q5t: ", 0), 0) << outcome.err;
    }
}

TEST_F(CommandTest, DemoFailsWhenThePatchesDoNotMatchTheChart) {
    // A white base a fifth too dark makes every later reading a fifth too bright.
    float tile[36];
    q5sim_tile_spectrum(tile);
    const std::string path = folder_.File("white.txt");
    {
        std::ofstream file(path);
        for (float value : tile) {
            file << FormatFixed(value * 0.8, 6) << "\n";
        }
    }
    ASSERT_EQ(Run({"sync-white", path}).exitCode, 0);
    const Outcome outcome = Run({"demo", "--out", folder_.File("out")});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.out.find("largest dE against the chart "), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.out.find("every patch matches"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.err.find("patches differ from the chart by more than 1.00\n"),
              std::string::npos)
        << outcome.err;
}
