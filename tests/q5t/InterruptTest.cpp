// SPDX-License-Identifier: MIT
// SIGINT and SIGTERM end q5t after the running call, with the exit codes shells report,
// also while it waits for input: teach's prompt, flash restore's question, sync-white
// reading a FIFO.
#include "ChartFixtures.h"
#include "Charts/Files/LayoutFile.h"
#include "Q5tFixture.h"
#include "System/InterruptSignals.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Varneth::Charts;
using Varneth::Tools::q5t::InterruptSignals;

namespace {

struct SignalCase {
    int signal;
    int exitCode;
    const char* says;
};
const SignalCase SignalCases[] = {{SIGINT, 130, "q5t: interrupted (SIGINT)\n"},
                                  {SIGTERM, 143, "q5t: terminated (SIGTERM)\n"}};

// Until `ready` holds (a bound, not a timing: the process gets there at once).
bool Eventually(const std::function<bool()>& ready) {
    for (int i = 0; i < 600; ++i) {
        if (ready()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Signals `process` until it ends: a signal that comes just before the process blocks in
// its read finds nothing to cut short, as a user's Ctrl-C may, and the next one does.
ProcessResult SignalUntilEnded(StartedProcess& process, int signal) {
    ProcessResult result;
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(kill(process.Pid(), signal), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (process.Ended(result)) {
            return result;
        }
    }
    ADD_FAILURE() << "still waiting after 100 signals";
    return result;
}

} // namespace

TEST_F(Q5tFixture, SignalEndsAWaitingCommandWithTheShellsExitCode) {
    const std::string layout = folder_.File("small.cgats");
    LayoutFile::Write(layout, SmallLayout());
    for (const SignalCase& c : SignalCases) {
        SCOPED_TRACE(c.says);
        const std::string placement = folder_.File("small.placement");
        // Its input is at its end: teach waits for the instrument's button alone.
        StartedProcess teach({Q5tExecutable(), "teach", "--layout", layout, "--out", placement});
        ASSERT_TRUE(Eventually([&] { return teach.OutSoFar().find("A1 (") != std::string::npos; }))
            << teach.OutSoFar();
        ASSERT_EQ(kill(teach.Pid(), c.signal), 0);
        const ProcessResult ended = teach.Wait();
        EXPECT_EQ(ended.exitCode, c.exitCode);
        EXPECT_EQ(ended.err, c.says);
        EXPECT_FALSE(std::filesystem::exists(placement));
    }
}

TEST_F(Q5tFixture, SignalEndsFlashRestoresQuestion) {
    const std::string block = folder_.File("table.block");
    const ProcessResult backup = RunQ5t({"flash", "backup", block});
    ASSERT_EQ(backup.exitCode, 0) << backup.err;
    for (const SignalCase& c : SignalCases) {
        SCOPED_TRACE(c.says);
        // Its input stays open and empty: the question waits for an answer.
        StartedProcess restore({Q5tExecutable(), "flash", "restore", block}, {}, "", true);
        ASSERT_TRUE(Eventually([&] {
            return restore.OutSoFar().find("[y/N] ") != std::string::npos;
        })) << restore.OutSoFar();
        const ProcessResult ended = SignalUntilEnded(restore, c.signal);
        EXPECT_EQ(ended.exitCode, c.exitCode) << ended.err;
        EXPECT_EQ(ended.err, c.says);
        EXPECT_EQ(ended.out.find("written"), std::string::npos) << ended.out;
    }
}

TEST_F(Q5tFixture, SignalEndsSyncWhiteReadingAFifo) {
    for (const SignalCase& c : SignalCases) {
        SCOPED_TRACE(c.says);
        const std::string fifo = folder_.File("white-" + std::to_string(c.signal));
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        StartedProcess sync({Q5tExecutable(), "sync-white", "--no-backup", fifo});
        // A writer opens without waiting once q5t has the FIFO open for reading; held open
        // and silent, it leaves q5t waiting for the white base.
        int writer = -1;
        ASSERT_TRUE(Eventually([&] {
            writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return writer >= 0;
        }));
        const ProcessResult ended = SignalUntilEnded(sync, c.signal);
        close(writer);
        EXPECT_EQ(ended.exitCode, c.exitCode) << ended.err;
        EXPECT_EQ(ended.err, c.says);
    }
}

// A signal for the process that lands on another thread (a library's) still ends the read
// that q5t's own thread is blocked in.
TEST(InterruptSignalsTest, ASignalOnAnotherThreadEndsTheCatchersRead) {
    int ends[2] = {-1, -1};
    ASSERT_EQ(pipe(ends), 0);
    ssize_t got = 0;
    int error = 0;
    InterruptSignals::Kind seen = InterruptSignals::Kind::None;
    {
        const InterruptSignals signals;
        std::atomic<bool> done{false};
        // Until the read has ended: a signal that comes before the read begins has nothing
        // to end yet (a bound, not a timing).
        std::thread other([&] {
            for (int i = 0; i < 100 && !done; ++i) {
                pthread_kill(pthread_self(), SIGTERM);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (!done) {
                EXPECT_EQ(write(ends[1], "x", 1), 1);
            }
        });
        char byte = 0;
        got = read(ends[0], &byte, 1);
        error = errno;
        done = true;
        other.join();
        seen = InterruptSignals::Received();
    }
    EXPECT_EQ(got, -1);
    EXPECT_EQ(error, EINTR);
    EXPECT_EQ(seen, InterruptSignals::Kind::Terminate);
    close(ends[0]);
    close(ends[1]);
}
