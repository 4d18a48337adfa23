// SPDX-License-Identifier: MIT
// SIGINT and SIGTERM end q5t after the running call, with the exit codes shells report.
#include "ChartFixtures.h"
#include "Charts/Files/LayoutFile.h"
#include "Q5tFixture.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

using namespace Varneth::Charts;

TEST_F(Q5tFixture, SignalEndsAWaitingCommandWithTheShellsExitCode) {
    const std::string layout = folder_.File("small.cgats");
    LayoutFile::Write(layout, SmallLayout());
    const struct {
        int signal;
        int exitCode;
        const char* says;
    } cases[] = {{SIGINT, 130, "q5t: interrupted (SIGINT)\n"},
                 {SIGTERM, 143, "q5t: terminated (SIGTERM)\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        const std::string placement = folder_.File("small.placement");
        // Its input is at its end: teach waits for the instrument's button alone.
        StartedProcess teach({Q5tExecutable(), "teach", "--layout", layout, "--out", placement});
        // Until it asks for the first patch (a bound, not a timing: it asks at once).
        for (int i = 0; i < 600 && teach.OutSoFar().find("A1 (") == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_NE(teach.OutSoFar().find("A1 ("), std::string::npos) << teach.OutSoFar();
        ASSERT_EQ(kill(teach.Pid(), c.signal), 0);
        const ProcessResult ended = teach.Wait();
        EXPECT_EQ(ended.exitCode, c.exitCode);
        EXPECT_EQ(ended.err, c.says);
        EXPECT_FALSE(std::filesystem::exists(placement));
    }
}
