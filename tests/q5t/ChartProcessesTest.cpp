// SPDX-License-Identifier: MIT
// read-chart in several processes at once: what one process does to the measurement file
// another one writes. A program of its own (test_chart_processes): the processes are q5t's,
// the test loads no library.
#include "ChartFixtures.h"
#include "Charts/Files/LayoutFile.h"
#include "Subprocess.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace Varneth::Charts;

namespace {

std::string Q5t() {
    return std::string(Q5T_BIN_DIR) + "/q5t";
}

TEST(ChartProcessesTest, TwoProcessesReadingIntoOneFileNeverBreakEachOther) {
    TemporaryFolder folder;
    const std::string layout = folder.File("printed.cgats");
    const std::string placement = folder.File("printed.placement");
    const std::string out = folder.File("printed.ti3");
    LayoutFile::Write(layout, PrintedLayout());
    // Each process on a simulated table of its own with the same sheet lying the same way.
    const std::vector<std::string> sheet = {Q5t(), "--sim-chart", layout, "--sim-placement",
                                            "70,50,1.5"};
    std::vector<std::string> teach = sheet;
    teach.insert(teach.end(),
                 {"teach", "--layout", layout, "--from-simulator", "--out", placement});
    const ProcessResult taught = RunProcess(teach);
    ASSERT_EQ(taught.exitCode, 0) << taught.err;
    std::vector<std::string> read = sheet;
    read.insert(read.end(), {"read-chart", "--layout", layout, "--placement", placement, "--out",
                             out, "--force"});
    const std::string busy = "q5t: another read is writing '" + out + "' now (it holds '" + out +
                             ".lock'): wait for it to end, or read into another FILE with --out\n";
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        StartedProcess first(read);
        StartedProcess second(read);
        const ProcessResult results[] = {first.Wait(), second.Wait()};
        // Each read either ran to its end or was refused at once: none broke the other's.
        for (const ProcessResult& result : results) {
            if (result.exitCode == 3) {
                EXPECT_EQ(result.err, busy);
            } else {
                EXPECT_EQ(result.exitCode, 0) << result.err;
            }
        }
        EXPECT_TRUE(results[0].exitCode == 0 || results[1].exitCode == 0);
        EXPECT_NE(ReadText(out).find("\nSTRIPS_READ\t\"4 of 4\"\n"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(out + ".lock"));
    }
}

} // namespace
