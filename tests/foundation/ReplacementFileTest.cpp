// SPDX-License-Identifier: MIT
#include "Utilities/Files/ReplacementFile.h"
#include "../support/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>
#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <vector>

using Varneth::Utilities::Files::ReplacementFile;
namespace fs = std::filesystem;

namespace {

class ReplacementFileTest : public testing::Test {
protected:
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void Put(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    const TestFolder testFolder_{"q5-replacement-"};
    const fs::path folder_ = testFolder_.Path();
};

TEST_F(ReplacementFileTest, ReplacesTheWholeFileAndLeavesNothingBeside) {
    const fs::path target = folder_ / "chart.ti3";
    Put(target, "old content that is longer than the new one");
    ReplacementFile::Replace(target, "new");
    EXPECT_EQ(Read(target), "new");
    EXPECT_EQ(Names(), std::vector<std::string>{"chart.ti3"});
}

TEST_F(ReplacementFileTest, AFileNotCommittedLeavesTheTargetAsItWas) {
    const fs::path target = folder_ / "table.block";
    Put(target, "kept");
    {
        ReplacementFile file(target);
        file.Write("half of a new");
        EXPECT_TRUE(fs::exists(file.Path()));
        EXPECT_EQ(file.Path().parent_path(), folder_);
    }
    EXPECT_EQ(Read(target), "kept");
    EXPECT_EQ(Names(), std::vector<std::string>{"table.block"});
}

// A writer that takes only a file name (a library's save function) fills the new file at
// Path() while the ReplacementFile holds it, and the commit keeps what it wrote.
TEST_F(ReplacementFileTest, AWriterByNameFillsTheNewFile) {
    const fs::path target = folder_ / "chart.cgats";
    Put(target, "old");
    {
        ReplacementFile file(target);
        std::FILE* byName = std::fopen(file.Path().string().c_str(), "wb");
        ASSERT_NE(byName, nullptr);
        ASSERT_GE(std::fputs("written by name", byName), 0);
        ASSERT_EQ(std::fclose(byName), 0);
        file.Commit();
    }
    EXPECT_EQ(Read(target), "written by name");
    EXPECT_EQ(Names(), std::vector<std::string>{"chart.cgats"});
}

#ifndef _WIN32
// A link planted where a writer of a fixed name would write, or at the target itself, is
// never followed: the file it points to keeps its content.
TEST_F(ReplacementFileTest, FollowsNoLinkPlantedBesideOrAtTheTarget) {
    const fs::path victim = folder_ / "victim";
    Put(victim, "precious");
    const fs::path target = folder_ / "out.cgats";
    fs::create_symlink(victim, folder_ / "out.cgats.part");
    fs::create_symlink(victim, target);
    ReplacementFile::Replace(target, "measurements");
    EXPECT_EQ(Read(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(Read(target), "measurements");
}

TEST_F(ReplacementFileTest, GivesTheNewFileTheModeAsked) {
    const fs::path target = folder_ / "private";
    const mode_t before = ::umask(0);
    ReplacementFile::Replace(target, "x", 0600);
    ::umask(before);
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}
#endif

TEST_F(ReplacementFileTest, WritersOfOneTargetAtOnceNeverMixTheirContents) {
    const fs::path target = folder_ / "shared";
    std::vector<std::thread> writers;
    for (int i = 0; i < 8; ++i) {
        writers.emplace_back([&target, i] {
            for (int round = 0; round < 20; ++round)
                ReplacementFile::Replace(target, std::string(4096, char('a' + i)));
        });
    }
    for (auto& writer : writers)
        writer.join();
    const std::string content = Read(target);
    ASSERT_EQ(content.size(), 4096u);
    EXPECT_EQ(content, std::string(4096, content[0]));
    EXPECT_EQ(Names(), std::vector<std::string>{"shared"});
}

TEST_F(ReplacementFileTest, FailuresNameTheFileAndTheReason) {
    const fs::path target = folder_ / "missing-folder" / "out.cgats";
    try {
        ReplacementFile file(target);
        FAIL() << "a file in a folder that does not exist was created";
    } catch (const std::system_error& error) {
        const std::string text = error.what();
        const std::string start = "cannot create a file beside '" + target.string() + "': ";
        EXPECT_EQ(text.substr(0, start.size()), start);
        EXPECT_GT(text.size(), start.size()) << "the system's reason is missing";
    }

    ReplacementFile file(folder_ / "once");
    file.Commit();
    EXPECT_THROW(file.Write("more"), std::system_error);
    EXPECT_THROW(file.Commit(), std::system_error);
    EXPECT_EQ(Read(folder_ / "once"), "");
}

} // namespace
