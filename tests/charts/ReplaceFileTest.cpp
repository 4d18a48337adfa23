// SPDX-License-Identifier: MIT
// The chart library's files are written whole, beside their target under a name of their
// own, and never through a link planted where a writer of a fixed name would write.
#include "Charts/Files/ReplaceFile.h"
#include "Charts/ChartError.h"
#include "Subprocess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

using Varneth::Charts::ChartError;
using Varneth::Charts::CheckReplaceable;
using Varneth::Charts::ReplaceFile;

namespace fs = std::filesystem;

namespace {

std::string Text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The names in `folder`, to see that nothing is left beside the target.
std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

} // namespace

TEST(ReplaceFileTest, ALinkBesideTheTargetIsNeitherFollowedNorEmptied) {
    TemporaryFolder folder;
    const std::string target = folder.File("chart.ti3");
    const std::string victim = folder.File("victim.txt");
    Put(victim, "keep me");
    Put(target, "old");
    fs::create_symlink(victim, target + ".part");

    // By the writer's name (a library's save function) and from memory.
    ReplaceFile(target, [](const std::string& path) { Put(path, "new"); });
    EXPECT_EQ(Text(target), "new");
    ReplaceFile(target, std::string_view("newer"));
    EXPECT_EQ(Text(target), "newer");
    EXPECT_EQ(Text(victim), "keep me");
    EXPECT_TRUE(fs::is_symlink(target + ".part"));
    EXPECT_EQ(Names(folder.Path()),
              (std::set<std::string>{"chart.ti3", "chart.ti3.part", "victim.txt"}));
}

TEST(ReplaceFileTest, AFailedWriteLeavesTheTargetAndNothingBeside) {
    TemporaryFolder folder;
    const std::string target = folder.File("out/chart.cgats");
    // The folder is made; a writer that fails takes its new file with it.
    EXPECT_THROW(ReplaceFile(target,
                             [](const std::string& path) {
                                 Put(path, "half");
                                 throw std::runtime_error("the writer failed");
                             }),
                 std::runtime_error);
    EXPECT_TRUE(Names(folder.File("out")).empty());
    Put(target, "whole");
    EXPECT_THROW(ReplaceFile(target, [](const std::string&) { throw std::runtime_error("again"); }),
                 std::runtime_error);
    EXPECT_EQ(Text(target), "whole");
    EXPECT_EQ(Names(folder.File("out")), (std::set<std::string>{"chart.cgats"}));
}

TEST(ReplaceFileTest, WhatCannotBeWrittenIsAChartErrorNamingIt) {
    TemporaryFolder folder;
    fs::create_directory(folder.File("folder"));
    Put(folder.File("file"), "x");
    struct Case {
        std::string path;
        std::string says;
    };
    const Case cases[] = {
        {folder.File("folder"), "cannot write '" + folder.File("folder") + "': it is a folder"},
        // A file where the folder should be.
        {folder.File("file/chart.ti3"), "cannot create the folder '" + folder.File("file") + "'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            CheckReplaceable(c.path);
            ADD_FAILURE() << "the probe passed";
        } catch (const ChartError& error) {
            EXPECT_EQ(error.GetKind(), ChartError::Kind::CannotWrite);
            EXPECT_EQ(std::string(error.what()).rfind(c.says, 0), 0u) << error.what();
        }
        // The write fails as the probe said it would, naming the file or its folder.
        try {
            ReplaceFile(c.path, std::string_view("bytes"));
            ADD_FAILURE() << "written";
        } catch (const ChartError& error) {
            EXPECT_EQ(error.GetKind(), ChartError::Kind::CannotWrite);
            EXPECT_NE(std::string(error.what()).find(folder.File("f")), std::string::npos)
                << error.what();
        }
    }
    // The probe leaves nothing behind.
    CheckReplaceable(folder.File("new.ti3"));
    EXPECT_EQ(Names(folder.Path()), (std::set<std::string>{"file", "folder"}));
}
