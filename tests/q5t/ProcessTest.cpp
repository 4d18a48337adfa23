// SPDX-License-Identifier: MIT
// The q5t executable and the example host as processes: help, loading, exit codes, the
// demo tour.
#include "Commands/CommandTable.h"
#include "Output/Numbers.h"
#include "Q5tFixture.h"
#include "q5sim.h"

#include <filesystem>
#include <sstream>

using Varneth::Tools::q5t::Command;
using Varneth::Tools::q5t::CommandTable;
using Varneth::Tools::q5t::FormatFixed;

class ProcessTest : public Q5tFixture {
protected:
    static ProcessResult Q5t(std::vector<std::string> args) { return RunQ5t(std::move(args)); }
};

TEST_F(ProcessTest, HelpNeedsNoLibrary) {
    const ProcessResult overview = Q5t({"--help", "--library", "/nonexistent.so"});
    EXPECT_EQ(overview.exitCode, 0);
    for (const Command* command : CommandTable::All()) {
        const std::string& name = command->Name();
        EXPECT_NE(overview.out.find("  " + name + " "), std::string::npos) << name;
        const ProcessResult help = Q5t({name, "--help", "--library", "/nonexistent.so"});
        EXPECT_EQ(help.exitCode, 0) << name;
        EXPECT_EQ(help.out.rfind("Usage: q5t " + name, 0), 0) << help.out;
    }
    const ProcessResult bare = Q5t({});
    EXPECT_EQ(bare.exitCode, 2);
    EXPECT_EQ(bare.out, overview.out);
}

TEST_F(ProcessTest, LibraryThatCannotBeLoaded) {
    const ProcessResult missing = Q5t({"--library", "/nonexistent/libq5table.so", "info"});
    EXPECT_EQ(missing.exitCode, 3);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err.rfind("q5t: cannot load the library '/nonexistent/libq5table.so': ", 0),
              0)
        << missing.err;
    EXPECT_NE(missing.err.find("No such file"), std::string::npos) << missing.err;
    // A library, but not the driver.
    const ProcessResult foreign =
        Q5t({"--library", std::string(Q5T_LIB_DIR) + "/libq5sim.so", "info"});
    EXPECT_EQ(foreign.exitCode, 3);
    EXPECT_NE(foreign.err.find("has no function Q5_Private"), std::string::npos) << foreign.err;
}

// A name without a folder is refused, never searched for: the search would take an empty
// entry of LD_LIBRARY_PATH as the current folder, where anyone may have put that file.
TEST_F(ProcessTest, LibraryNamedWithoutAFolderIsNotLookedFor) {
    for (const char* library : {"libq5table_sim.so", "libq5sim.so", "libostrel.so"})
        std::filesystem::copy_file(std::string(Q5T_LIB_DIR) + "/" + library, folder_.File(library));
    const ProcessResult bare =
        RunProcess({Q5tExecutable(), "--library", "libq5table_sim.so", "info"},
                   {"LD_LIBRARY_PATH=/opt/none:"}, folder_.Path());
    EXPECT_EQ(bare.exitCode, 3);
    EXPECT_EQ(bare.out, "");
    EXPECT_EQ(bare.err, "q5t: cannot load the library 'libq5table_sim.so': a name without a "
                        "folder is not looked for; give its path (./libq5table_sim.so for the "
                        "file in the current folder)\n");
    // Named as a path, it is the user's choice, read against the current folder.
    const ProcessResult path = RunProcess(
        {Q5tExecutable(), "--library", "./libq5table_sim.so", "info"}, {}, folder_.Path());
    EXPECT_EQ(path.exitCode, 0) << path.err;
}

// An opening that fails, of the instrument SDK or of the table, ends the process as cleanly
// as any run: in the sanitized build LeakSanitizer checks it at exit, whatever the
// environment would say, and finds nothing to report.
TEST_F(ProcessTest, FailedOpeningsEndCleanly) {
    for (const char* library : {"libq5table_sim.so", "libq5sim.so"})
        std::filesystem::copy_file(std::string(Q5T_LIB_DIR) + "/" + library, folder_.File(library));
    const std::vector<std::string> runs[] = {
        {Q5tExecutable(), "--library", folder_.File("libq5table_sim.so"), "info"},
        {Q5tExecutable(), "--device", "2", "info"},
        {Q5tExecutable(), "--usb", "calibrate"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run[1] + " " + run[2]);
        const ProcessResult failed = RunProcess(run, {"ASAN_OPTIONS=detect_leaks=1"});
        EXPECT_EQ(failed.exitCode, 1) << failed.err;
        EXPECT_EQ(failed.err.find("Sanitizer"), std::string::npos) << failed.err;
        EXPECT_EQ(failed.err.rfind("q5t: ", 0), 0u) << failed.err;
    }
}

// A driver that cannot load the instrument SDK: its reason, then where it looks and how to
// point it at one. A failure of any other kind gets no such line.
TEST_F(ProcessTest, DriverWithoutItsInstrumentSdkSaysWhereItLooks) {
    for (const char* library : {"libq5table_sim.so", "libq5sim.so"})
        std::filesystem::copy_file(std::string(Q5T_LIB_DIR) + "/" + library, folder_.File(library));
    const std::string where = "q5t: the driver looks for the instrument SDK libostrel.so along "
                              "LD_LIBRARY_PATH, beside itself and in the system's library "
                              "folders: put it beside the driver or name its folder in "
                              "LD_LIBRARY_PATH\n";
    const ProcessResult info = Q5t({"--library", folder_.File("libq5table_sim.so"), "info"});
    EXPECT_EQ(info.exitCode, 1);
    EXPECT_EQ(info.err, "q5t: Q5_GetOption(\"Q5TVersion\") failed: Can't load library "
                        "'libostrel.so': libostrel.so: cannot open shared object file: No such "
                        "file or directory\n" +
                            where)
        << info.err;
    const ProcessResult calibrate =
        Q5t({"--library", folder_.File("libq5table_sim.so"), "calibrate"});
    EXPECT_EQ(calibrate.exitCode, 1);
    // calibrate brings the head over the white tile first: that call is the first to fail.
    EXPECT_EQ(calibrate.err.rfind("q5t: Q5_GoToHomePosition failed with code 104: Can't load "
                                  "library 'libostrel.so': ",
                                  0),
              0)
        << calibrate.err;
    EXPECT_NE(calibrate.err.find(where), std::string::npos) << calibrate.err;

    const ProcessResult offTable = Q5t({"move", "2000", "2000"});
    EXPECT_EQ(offTable.exitCode, 1) << offTable.err;
    EXPECT_EQ(offTable.err.find("instrument SDK"), std::string::npos) << offTable.err;
}

TEST_F(ProcessTest, DefaultsToTheSimulatedTableAndUsbPicksTheRealBuild) {
    const ProcessResult simulated = Q5t({"info"});
    EXPECT_EQ(simulated.exitCode, 0) << simulated.err;
    EXPECT_NE(
        simulated.out.find(std::filesystem::path(Q5T_LIB_DIR + std::string("/libq5table_sim.so.1"))
                               .lexically_normal()
                               .string()),
        std::string::npos)
        << simulated.out;
    // No table is plugged into this machine: the USB build loads, but finds none.
    const ProcessResult usb = Q5t({"--usb", "info"});
    EXPECT_NE(usb.out.find("libq5table.so.1\n"), std::string::npos) << usb.out;
    EXPECT_TRUE(HasField(usb.out, "table", "not connected")) << usb.out;
    EXPECT_EQ(usb.exitCode, 1) << usb.err;
}

TEST_F(ProcessTest, ProgressStaysQuietWhenNotATerminal) {
    const ProcessResult calibrated = Q5t({"calibrate"});
    EXPECT_EQ(calibrated.exitCode, 0) << calibrated.err;
    EXPECT_EQ(calibrated.out, "calibration: done\n");
    EXPECT_EQ(calibrated.err, "");
}

TEST_F(ProcessTest, ExampleHostReadsARowOfTheChart) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_EQ(q5sim_chart_row_scan_line(0, 0, &x1, &y1, &x2, &y2), 0);
    const ProcessResult result =
        RunProcess({std::string(Q5T_BIN_DIR) + "/measure_row_sim", FormatFixed(x1, 3),
                    FormatFixed(y1, 3), FormatFixed(x2, 3), FormatFixed(y2, 3)});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const int columns = q5sim_chart_columns(0);
    EXPECT_NE(result.out.find("patches: " + std::to_string(columns) + "\n"), std::string::npos)
        << result.out;
    std::istringstream lines(result.out.substr(result.out.find("patches: ")));
    std::string line;
    std::getline(lines, line);
    for (int column = 0; column < columns; ++column) {
        int index = 0;
        float measured[3];
        ASSERT_TRUE(lines >> index >> measured[0] >> measured[1] >> measured[2]) << result.out;
        EXPECT_EQ(index, column + 1);
        float lab[3];
        ASSERT_EQ(q5sim_chart_patch_lab(0, 0, column, lab), 0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(measured[i], lab[i], 1.0) << "patch " << index;
        }
    }
    EXPECT_EQ(result.err, "");
}

TEST_F(ProcessTest, ExampleHostReportsAFailingCall) {
    const ProcessResult result =
        RunProcess({std::string(Q5T_BIN_DIR) + "/measure_row_sim", "2000", "0", "2100", "0"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("measure_row: Q5_Scan failed with code 102: "), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("measure_row: the scan failed\n"), std::string::npos) << result.err;
}

TEST_F(ProcessTest, DemoTourReadsTheWholeChart) {
    const std::string out = folder_.File("out");
    const ProcessResult tour = Q5t({"demo", "--out", out});
    ASSERT_EQ(tour.exitCode, 0) << tour.out << tour.err;
    const int patches = q5sim_chart_rows(0) * q5sim_chart_columns(0);
    EXPECT_NE(tour.out.find("every patch matches: " + std::to_string(patches) + " of " +
                            std::to_string(patches) + "\n"),
              std::string::npos)
        << tour.out;
    EXPECT_TRUE(std::filesystem::exists(out + "/chart.cgats"));
    EXPECT_TRUE(std::filesystem::exists(out + "/chart.png"));
}

TEST_F(ProcessTest, DemoNeedsTheSimulatedTable) {
    const ProcessResult usb = Q5t({"demo", "--usb", "--out", folder_.File("out")});
    EXPECT_EQ(usb.exitCode, 3);
    EXPECT_NE(usb.err.find("is not the simulated-table build"), std::string::npos) << usb.err;
}
