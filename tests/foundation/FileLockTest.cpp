// SPDX-License-Identifier: MIT
#include "Utilities/Files/FileLock.h"
#include "../support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

using Varneth::Utilities::Files::FileLock;
namespace fs = std::filesystem;

namespace {

class FileLockTest : public testing::Test {
protected:
    const TestFolder testFolder_{"q5-lock-"};
    const fs::path folder_ = testFolder_.Path();
};

TEST_F(FileLockTest, OneHolderAtATimeAndNothingLeftAfter) {
    const fs::path lock = folder_ / "chart.ti3.lock";
    {
        const std::unique_ptr<FileLock> first = FileLock::TryTake(lock);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->Path(), lock);
        // A second holder in the same process, as a second thread's read would be.
        EXPECT_EQ(FileLock::TryTake(lock), nullptr);
        EXPECT_EQ(FileLock::TryTake(lock), nullptr);
        // Other files' locks are their own.
        EXPECT_NE(FileLock::TryTake(folder_ / "other.ti3.lock"), nullptr);
    }
    EXPECT_FALSE(fs::exists(lock));
    const std::unique_ptr<FileLock> again = FileLock::TryTake(lock);
    EXPECT_NE(again, nullptr);
}

TEST_F(FileLockTest, ALockFileLeftBehindHoldsNothing) {
    const fs::path lock = folder_ / "chart.ti3.lock";
    std::ofstream(lock) << "left by a holder that was killed";
    EXPECT_NE(FileLock::TryTake(lock), nullptr);
#ifndef _WIN32
    // A holder killed while it holds: the system ends the hold, its file stays.
    const pid_t child = fork();
    if (child == 0) {
        const std::unique_ptr<FileLock> held = FileLock::TryTake(lock);
        _exit(held ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(fs::exists(lock));
    EXPECT_NE(FileLock::TryTake(lock), nullptr);
#endif
}

TEST_F(FileLockTest, ALockInAFolderThatIsNotThereIsAFailureNamingIt) {
    const fs::path lock = folder_ / "missing" / "chart.ti3.lock";
    try {
        FileLock::TryTake(lock);
        FAIL() << "taken";
    } catch (const std::system_error& error) {
        EXPECT_NE(std::string(error.what()).find(lock.string()), std::string::npos) << error.what();
    }
}

} // namespace
