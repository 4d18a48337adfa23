// SPDX-License-Identifier: MIT
// The driver loaded by path from a folder of its own, as q5t.exe loads the kit's sim\.
#include "Charts/Table/HostLibrary.h"
#include "Charts/ChartError.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

using Varneth::Charts::ChartError;
using Varneth::Charts::HostLibrary;

namespace {

std::string ModulePath(const char* name) {
    const HMODULE module = GetModuleHandleA(name);
    if (module == nullptr) {
        return "";
    }
    char path[MAX_PATH] = {};
    return std::string(path, GetModuleFileNameA(module, path, MAX_PATH));
}

// A fresh folder holding the simulated-table build with its simulated instrument SDK.
class SimulatedBuildElsewhere : public ::testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        folder_ = std::string(temp) + "q5t-sim-" + std::to_string(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
        for (const char* name : {"q5table_sim.dll", "q5sim.dll", "ostrel.dll"}) {
            const std::string from = std::string(Q5T_BIN_DIR) + "/" + name;
            ASSERT_TRUE(CopyFileA(from.c_str(), (folder_ + "\\" + name).c_str(), TRUE)) << from;
        }
    }
    void TearDown() override {
        for (const char* name : {"q5table_sim.dll", "q5sim.dll", "ostrel.dll"}) {
            DeleteFileA((folder_ + "\\" + name).c_str());
        }
        RemoveDirectoryA(folder_.c_str());
    }

    std::string folder_;
};

} // namespace

TEST_F(SimulatedBuildElsewhere, FindsWhatLiesBesideTheDriver) {
    {
        HostLibrary library(folder_ + "\\q5table_sim.dll");
        // q5sim.dll, which the driver imports, came from the driver's folder; its functions
        // are found through the driver, as dlsym finds them on Linux.
        EXPECT_EQ(ModulePath("q5sim.dll"), folder_ + "\\q5sim.dll");
        EXPECT_NE(library.Find("q5sim_reset"), nullptr);
        EXPECT_EQ(library.Find("q5sim_no_such_function"), nullptr);
        // Opening the table finds the instrument in its head through the instrument SDK,
        // which the driver loads with its own search: the folder q5t added to it.
        EXPECT_EQ(library.IsTableConnected(), 0);
        EXPECT_EQ(ModulePath("ostrel.dll"), folder_ + "\\ostrel.dll");
    }
    // Unloaded with the driver, and the folder is no longer searched.
    EXPECT_EQ(ModulePath("q5table_sim.dll"), "");
}

TEST(HostLibraryWin32, TellsWhyALibraryCannotBeLoaded) {
    struct Case {
        std::string path;
        std::string message;
    };
    const std::string notADriver = std::string(Q5T_BIN_DIR) + "/q5sim.dll";
    for (const Case& c :
         {Case{"C:\\nowhere\\q5table.dll", "cannot load the library 'C:\\nowhere\\q5table.dll': "},
          Case{notADriver, "the library '" + notADriver + "' has no function Q5_Private"}}) {
        try {
            HostLibrary library(c.path);
            ADD_FAILURE() << c.path << " loaded";
        } catch (const ChartError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
            EXPECT_EQ(error.GetKind(), ChartError::Kind::Driver);
        }
    }
}
