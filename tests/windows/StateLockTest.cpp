// SPDX-License-Identifier: MIT
// The hold on a simulated table's state folder between Windows processes, and the end of a
// killed host: this executable, run again, is the second process.
#include "StateLock.h"
#include "HostProcess.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using q5sim::HostProcess;
using q5sim::StateLock;

namespace {

constexpr const char* FolderVariable = "Q5_TEST_LOCK_FOLDER";
constexpr const char* HolderVariable = "Q5_TEST_LOCK_HOLDER";

std::string Executable() {
    char path[MAX_PATH] = {};
    return std::string(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
}

// This executable running `test` alone, with the folder in its environment; its exit code.
DWORD RunSecondProcess(const std::string& test, const std::string& folder) {
    SetEnvironmentVariableA(FolderVariable, folder.c_str());
    std::string command = "\"" + Executable() + "\" --gtest_filter=" + test;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const bool started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableA(FolderVariable, nullptr);
    if (!started)
        return DWORD(-1);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = DWORD(-1);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// The second process's folder; null when this is the first process.
const char* SecondProcessFolder() {
    return std::getenv(FolderVariable);
}

class StateLockAcrossProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = (std::filesystem::temp_directory_path() /
                   ("q5sim-lock-" + std::to_string(GetCurrentProcessId())))
                      .string();
        std::filesystem::remove_all(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string folder_;
};

} // namespace

// --- the second process's side, run only from the tests below ----------------------------

TEST(StateLockSecondProcess, FindsTheFolderHeldByTheFirst) {
    if (!SecondProcessFolder())
        GTEST_SKIP() << "the second process of StateLockAcrossProcesses";
    std::string holder, error;
    EXPECT_FALSE(StateLock::Take(SecondProcessFolder(), holder, error));
    EXPECT_EQ(holder, std::getenv(HolderVariable));
    EXPECT_EQ(error, "");
}

TEST(StateLockSecondProcess, TakesTheFolder) {
    if (!SecondProcessFolder())
        GTEST_SKIP() << "the second process of StateLockAcrossProcesses";
    std::string holder, error;
    EXPECT_TRUE(StateLock::Take(SecondProcessFolder(), holder, error)) << error;
}

TEST(StateLockSecondProcess, IsKilled) {
    if (!SecondProcessFolder())
        GTEST_SKIP() << "the second process of StateLockAcrossProcesses";
    std::string holder, error;
    const std::unique_ptr<StateLock> held = StateLock::Take(SecondProcessFolder(), holder, error);
    ASSERT_TRUE(held) << error;
    HostProcess::Kill();
}

// --- the first process's --------------------------------------------------------------------

TEST_F(StateLockAcrossProcesses, AHoldIsOneProcesssUntilItLetsGo) {
    {
        std::string holder, error;
        const std::unique_ptr<StateLock> held = StateLock::Take(folder_, holder, error);
        ASSERT_TRUE(held) << error;
        SetEnvironmentVariableA(HolderVariable, HostProcess::Identity().c_str());
        EXPECT_EQ(RunSecondProcess("StateLockSecondProcess.FindsTheFolderHeldByTheFirst", folder_),
                  0u);
        SetEnvironmentVariableA(HolderVariable, nullptr);
    }
    EXPECT_EQ(RunSecondProcess("StateLockSecondProcess.TakesTheFolder", folder_), 0u);
}

TEST_F(StateLockAcrossProcesses, AKilledHoldersHoldEndsWithIt) {
    EXPECT_EQ(RunSecondProcess("StateLockSecondProcess.IsKilled", folder_), 137u);
    std::string holder, error;
    EXPECT_TRUE(StateLock::Take(folder_, holder, error)) << holder << error;
}

TEST(HostProcessOnWindows, NamesItselfByNumberAndProgram) {
    EXPECT_EQ(HostProcess::Identity(),
              "process " + std::to_string(GetCurrentProcessId()) + " (test_windows.exe)");
}
