// SPDX-License-Identifier: MIT
// The simulated table kept from one q5t process to the next (Q5SIM_STATE), as a real table
// keeps its state while it stays powered.
#include "Subprocess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

class SimulatorState : public ::testing::Test {
protected:
    // q5t in a process of its own; kept in the state folder when `kept`.
    ProcessResult Q5t(std::vector<std::string> args, bool kept = true) {
        args.insert(args.begin(), std::string(Q5T_BIN_DIR) + "/q5t");
        return RunProcess(args, {kept ? "Q5SIM_STATE=" + State() : "Q5SIM_STATE="});
    }
    std::string State() const { return folder_.File("table"); }
    std::string StateFile() const { return State() + "/world.q5sim"; }

    // The measurements of a scan along the first row of the default chart.
    std::string ScanRow(const std::vector<std::string>& options, bool kept) {
        const std::string file = folder_.File("row.cgats");
        std::vector<std::string> args = {
            "scan", "103", "106", "193", "106", "--cgats", file, "--png", folder_.File("row.png")};
        args.insert(args.end(), options.begin(), options.end());
        const ProcessResult scan = Q5t(args, kept);
        EXPECT_EQ(scan.exitCode, 0) << scan.err;
        const std::string text = ReadText(file);
        return text.substr(text.find("\nBEGIN_DATA\n"));
    }

    TemporaryFolder folder_;
};

} // namespace

TEST_F(SimulatorState, CommandsFindTheTableAsTheLastOneLeftIt) {
    ASSERT_EQ(Q5t({"calibrate"}).exitCode, 0);
    ASSERT_TRUE(std::filesystem::exists(StateFile()));
    ASSERT_EQ(Q5t({"move", "300", "200"}).exitCode, 0);

    // The head stays where it was moved, the flash keeps the instrument that calibrated.
    EXPECT_EQ(Q5t({"position"}).out, "300.00 200.00 mm\n");
    EXPECT_EQ(Q5t({"option", "get", "Q5TFlash_3002"}).out, "72002\n");
    // The instrument keeps its calibration: a scan without one reads as right after one.
    const std::string calibrated = ScanRow({"--calibrate"}, true);
    EXPECT_EQ(ScanRow({}, true), calibrated);
    EXPECT_NE(ScanRow({}, false), calibrated) << "a fresh instrument is not calibrated";

    // Without the variable, every process starts from the default world.
    EXPECT_EQ(Q5t({"position"}, false).out, "15.00 10.00 mm\n");
    EXPECT_EQ(Q5t({"option", "get", "Q5TFlash_3002"}, false).out, "-1\n");
    // Only the state file is left in its folder.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(State()))
        files += entry.path().filename() == "world.q5sim" ? 0 : 1;
    EXPECT_EQ(files, 0);
}

TEST_F(SimulatorState, StateThatCannotBeReadIsReportedAndLeftAlone) {
    std::filesystem::create_directories(State());
    {
        std::ofstream out(StateFile());
        out << "not a table\n";
    }
    const ProcessResult run = Q5t({"move", "300", "200"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "q5sim: " + StateFile() +
                           " is no simulated world: it does not begin with \"q5sim-state 1\"; "
                           "starting from the default world and keeping nothing, so that the "
                           "file stays as it is\n");
    EXPECT_EQ(ReadText(StateFile()), "not a table\n");
    EXPECT_EQ(Q5t({"position"}).out, "15.00 10.00 mm\n");
}
