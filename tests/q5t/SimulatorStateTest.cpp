// SPDX-License-Identifier: MIT
// The simulated table kept from one q5t process to the next (Q5SIM_STATE), as a real table
// keeps its state while it stays powered.
#include "ChartFixtures.h"
#include "Charts/Files/LayoutFile.h"
#include "Subprocess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace {

class SimulatorState : public ::testing::Test {
protected:
    // q5t in a process of its own; kept in the state folder when `kept`.
    ProcessResult Q5t(std::vector<std::string> args, bool kept = true,
                      std::vector<std::string> environment = {}) {
        args.insert(args.begin(), std::string(Q5T_BIN_DIR) + "/q5t");
        environment.push_back(kept ? "Q5SIM_STATE=" + State() : "Q5SIM_STATE=");
        return RunProcess(args, environment);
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

    // Runs q5t with `args` on a fresh table, killed (SIGKILL) as its 1st, 2nd, ... command
    // frame arrives, until a run ends by itself; after each run `observe` reads the table in
    // a process of its own (given the run's own folder for the library's copies). What it
    // reads must be the table before the command and, from some frame on, the table after
    // it: nothing else, never back, and the run to its end leaves the same.
    void
    ExpectNoKillUndoesTheCommand(const std::vector<std::string>& args,
                                 const std::function<std::string(const std::string&)>& observe) {
        std::string before, after;
        bool done = false;
        int frame = 1;
        for (;; ++frame) {
            SCOPED_TRACE("killed at frame " + std::to_string(frame));
            std::filesystem::remove_all(State());
            const std::string library = folder_.File("library-" + std::to_string(frame));
            const ProcessResult run = Q5t(
                args, true,
                {"Q5TABLE_STATE_DIR=" + library, "Q5SIM_KILL_AT_COMMAND=" + std::to_string(frame)});
            if (run.exitCode == 0)
                break;
            ASSERT_EQ(run.exitCode, 137) << run.err;
            ASSERT_LT(frame, 500) << args[0] << " never ends";
            const std::string found = observe(library);
            if (frame == 1)
                before = found;
            if (found != before) {
                if (after.empty())
                    after = found;
                EXPECT_EQ(found, after) << "neither the table before the command nor after it";
                done = true;
            } else {
                EXPECT_FALSE(done) << "what a command did is undone by a later kill";
            }
        }
        ASSERT_GT(frame, 1) << "the host was never killed";
        EXPECT_TRUE(done) << "no kill after the command found it done";
        // What the killed runs found done is what a run to its end leaves.
        EXPECT_EQ(observe(folder_.File("library-" + std::to_string(frame))), after);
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
    // Only the state file and the lock of its folder are left there: nothing written aside.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(State()))
        files += entry.path().filename() == "world.q5sim" || entry.path().filename() == "world.lock"
                     ? 0
                     : 1;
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

// The simulated table belongs to one process at a time, as the real table's USB interface
// does: a second process finds it claimed, is told by whom, and changes nothing.
TEST_F(SimulatorState, ASecondProcessFindsTheTableHeldByTheFirst) {
    const std::string layout = folder_.File("small.cgats");
    Varneth::Charts::LayoutFile::Write(layout, SmallLayout());
    {
        // Its input is at its end: teach holds the table and waits for the button.
        StartedProcess teach({std::string(Q5T_BIN_DIR) + "/q5t", "teach", "--layout", layout,
                              "--out", folder_.File("small.placement")},
                             {"Q5SIM_STATE=" + State()});
        // Until it asks for the first patch (a bound, not a timing: it asks at once).
        for (int i = 0; i < 600 && teach.OutSoFar().find("A1 (") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_NE(teach.OutSoFar().find("A1 ("), std::string::npos) << teach.OutSoFar();

        const ProcessResult second = Q5t({"move", "300", "200"});
        EXPECT_NE(second.exitCode, 0);
        EXPECT_THAT(second.err,
                    ::testing::HasSubstr(
                        "Error in UsbIo function: \"SetConfiguration\" Error: Resource busy: the "
                        "simulated table in " +
                        State() + " is held by process " + std::to_string(teach.Pid()) +
                        " (q5t)\n"));
        ASSERT_EQ(kill(teach.Pid(), SIGTERM), 0);
        EXPECT_EQ(teach.Wait().exitCode, 143);
    }
    // The refused move is nowhere, and the table is free again once its holder has gone.
    const ProcessResult after = Q5t({"position"});
    EXPECT_EQ(after.exitCode, 0) << after.err;
    EXPECT_EQ(after.out, "15.00 10.00 mm\n");
}

// A host killed at any point of a flash write (SIGKILL as a command frame arrives, at every
// frame of a sync-white in turn) leaves the table as its last command left it: the next
// process opens it with the old white base or the new one, never without one, and once the
// write has been done, no later kill undoes it.
TEST_F(SimulatorState, AKilledHostNeverUndoesAWriteItHadDone) {
    const std::string white = folder_.File("white.txt");
    {
        std::ofstream out(white);
        for (int i = 0; i < 36; ++i)
            out << 0.8 + 0.005 * i << "\n";
    }
    ExpectNoKillUndoesTheCommand({"sync-white", white, "--no-backup"}, [&](const std::string&
                                                                               library) {
        const ProcessResult shown = Q5t({"white", "show"}, true, {"Q5TABLE_STATE_DIR=" + library});
        EXPECT_EQ(shown.exitCode, 0) << shown.err;
        // The values only: the transfer time and the table's name come before them.
        return shown.out.substr(shown.out.find("\n0."));
    });
}

// The same for the head: once the controller has taken the move, a host killed at any later
// point leaves the head where the move ends.
TEST_F(SimulatorState, AKilledHostNeverUndoesAMoveItHadMade) {
    ExpectNoKillUndoesTheCommand({"move", "100", "50"}, [&](const std::string& library) {
        const ProcessResult shown = Q5t({"position"}, true, {"Q5TABLE_STATE_DIR=" + library});
        EXPECT_EQ(shown.exitCode, 0) << shown.err;
        return shown.out;
    });
}
