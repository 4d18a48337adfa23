// SPDX-License-Identifier: MIT
// The Win32 loader against the simulated instrument SDK that lies beside the executable.
#include "Utilities/Tools/LibraryLoader.h"
#include "Utilities/Exceptions/Exceptions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

using ::testing::EndsWith;
using Varneth::Utilities::Exceptions::ResourceNotAvailableException;
using Varneth::Utilities::Tools::LibraryLoader;

namespace {

std::string LoadFailure(const std::string& name) {
    try {
        LibraryLoader loader(name, 0);
    } catch (const ResourceNotAvailableException& e) {
        return e.what();
    }
    return "loaded";
}

std::string ExecutableDirectory() {
    char path[MAX_PATH] = {};
    std::string file(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
    return file.substr(0, file.find_last_of('\\'));
}

/// A fresh folder holding a copy of the simulated instrument SDK under another name, made
/// current for the test's duration.
class CurrentDirectoryWithLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        folder_ = std::string(temp) + "q5loader-" + std::to_string(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
        ASSERT_TRUE(
            CopyFileA((ExecutableDirectory() + "\\ostrel.dll").c_str(), Copy().c_str(), FALSE));
        GetCurrentDirectoryA(MAX_PATH, previous_);
        ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
    }
    void TearDown() override {
        SetCurrentDirectoryA(previous_);
        DeleteFileA(Copy().c_str());
        RemoveDirectoryA(folder_.c_str());
    }
    std::string Copy() const { return folder_ + "\\" + Name; }

    static constexpr const char* Name = "q5-current-directory-only.dll";
    std::string folder_;
    char previous_[MAX_PATH] = {};
};

TEST(Win32LibraryLoader, LoadsFromTheApplicationFolderResolvesAndNamesTheFile) {
    LibraryLoader loader(LibraryLoader::PlatformFileName("ostrel"), 0);
    EXPECT_NE(nullptr, loader.Resolve("Q5_GetSpectrum"));
    EXPECT_EQ(nullptr, loader.Resolve("Q5_NoSuchFunction"));
    EXPECT_EQ(ExecutableDirectory() + "\\ostrel.dll", loader.GetLibraryPath());
}

TEST(Win32LibraryLoader, AMissingLibraryGivesTheSystemsErrorCode) {
    // ERROR_MOD_NOT_FOUND.
    EXPECT_EQ("Can't load library 'q5-no-such-library.dll': 126",
              LoadFailure("q5-no-such-library.dll"));
    EXPECT_EQ("Unknown location specified.", [] {
        try {
            LibraryLoader loader("ostrel.dll", -1);
        } catch (const ResourceNotAvailableException& e) {
            return std::string(e.what());
        }
        return std::string("loaded");
    }());
}

TEST_F(CurrentDirectoryWithLibrary, TheCurrentDirectoryIsNotSearched) {
    // The system's default search would take it from here.
    HMODULE plain = LoadLibraryA(Name);
    ASSERT_NE(nullptr, plain);
    FreeLibrary(plain);

    EXPECT_EQ(std::string("Can't load library '") + Name + "': 126", LoadFailure(Name));
}

TEST_F(CurrentDirectoryWithLibrary, FoldersTheHostAddedAreSearched) {
    const std::wstring wide(folder_.begin(), folder_.end());
    DLL_DIRECTORY_COOKIE cookie = AddDllDirectory(wide.c_str());
    ASSERT_NE(nullptr, cookie);
    {
        LibraryLoader loader(Name, 0);
        EXPECT_THAT(loader.GetLibraryPath(), EndsWith(std::string("\\") + Name));
    }
    RemoveDllDirectory(cookie);
}

} // namespace
