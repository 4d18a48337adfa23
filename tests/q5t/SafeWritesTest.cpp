// SPDX-License-Identifier: MIT
// q5t writes its files whole and never through a link: a link planted where a writer of a
// fixed name would write (NAME.part), or at the name of a file it replaces, leaves what it
// points to as it was, whether the command then succeeds or fails.
#include "Files/FlashBlockFile.h"
#include "Files/WhiteBaseFile.h"
#include "Q5tFixture.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using Varneth::Tools::q5t::FlashBlockFile;
using Varneth::Tools::q5t::WhiteBaseFile;

class SafeWritesTest : public Q5tFixture {
protected:
    void SetUp() override {
        Q5tFixture::SetUp();
        victim_ = folder_.File("victim");
        std::ofstream(victim_) << "precious\n";
    }
    // A link to the victim at `path`, in place of whatever was there.
    void Plant(const std::string& path) {
        fs::remove(path);
        fs::create_symlink(victim_, path);
    }
    std::string Victim() const { return ReadText(victim_); }
    // The folder's entries besides the victim, its links and `expected`: none.
    void ExpectOnly(const std::string& folder, const std::vector<std::string>& expected) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (!fs::is_symlink(entry.symlink_status())) {
                names.push_back(entry.path().filename().string());
            }
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, expected);
    }
    std::string victim_;
};

TEST_F(SafeWritesTest, ScanFilesFollowNoLinkBesideThem) {
    const std::string out = folder_.File("out");
    fs::create_directories(out);
    const std::string cgats = out + "/scan.cgats";
    const std::string png = out + "/scan.png";
    const std::vector<std::string> files = {"--cgats", cgats, "--png", png};
    Plant(cgats + ".part");
    Plant(png + ".part");
    // Off the table: the scan fails after its files were found writable.
    std::vector<std::string> failing = {"scan", "10", "100", "3000", "100"};
    failing.insert(failing.end(), files.begin(), files.end());
    EXPECT_EQ(Run(failing).exitCode, 1);
    EXPECT_EQ(Victim(), "precious\n");
    std::vector<std::string> scan = {"scan", "10", "100", "200", "100"};
    scan.insert(scan.end(), files.begin(), files.end());
    const Outcome scanned = Run(scan);
    ASSERT_EQ(scanned.exitCode, 0) << scanned.err;
    EXPECT_EQ(Victim(), "precious\n");
    EXPECT_FALSE(fs::is_symlink(cgats));
    EXPECT_EQ(ReadText(png).substr(1, 3), "PNG");
    EXPECT_NE(ReadText(cgats).find("BEGIN_DATA"), std::string::npos);
    ExpectOnly(out, {"scan.cgats", "scan.png"});
}

TEST_F(SafeWritesTest, FlashBackupAndWhiteBaseBackupFollowNoLink) {
    const std::string block = folder_.File("table.block");
    Plant(block + ".part");
    const Outcome backup = Run({"flash", "backup", block});
    ASSERT_EQ(backup.exitCode, 0) << backup.err;
    EXPECT_EQ(Victim(), "precious\n");
    EXPECT_EQ(FlashBlockFile::Problem(FlashBlockFile::Read(block)), "");

    // A backup forced over a link replaces the link, not what it points to.
    const std::string white = folder_.File("white.txt");
    const Outcome shown = Run({"white", "show"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    std::ofstream(white) << shown.out;
    const std::string previous = folder_.File("previous.txt");
    Plant(previous);
    const Outcome synced = Run({"sync-white", white, "--backup", previous, "--force"});
    ASSERT_EQ(synced.exitCode, 0) << synced.err;
    EXPECT_EQ(Victim(), "precious\n");
    EXPECT_FALSE(fs::is_symlink(previous));
    EXPECT_EQ(WhiteBaseFile::Read(previous), WhiteBaseFile::Read(white));
    ExpectOnly(folder_.Path(), {"previous.txt", "table.block", "victim", "white.txt"});
}
