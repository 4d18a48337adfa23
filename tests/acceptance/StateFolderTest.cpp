// SPDX-License-Identifier: MIT
// The state folder is the user's own: made for the user alone, and a copy is taken from it
// only while nobody else can have written it.
#include "Scenario.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using StateFolder = Scenario;

namespace {

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

unsigned Mode(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Sets the umask for the life of the object.
class Umask {
public:
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    ~Umask() { ::umask(previous_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t previous_;
};

// Another user: the one root's files are given to in these tests.
constexpr uid_t Nobody = 65534;

} // namespace

TEST_F(StateFolder, IsMadeForTheUserAloneWhateverTheUmask) {
    const Umask open(0);
    const std::filesystem::path parent = stateFolder_.Path() / "made";
    const std::filesystem::path folder = parent / "q5table";
    TemporaryStateFolder::Set(folder.string());
    std::vector<float> white(36, 0.85f);
    ASSERT_EQ(Q5_SynchronizeWhitebases(white.data()), 0) << LastError();
    const std::filesystem::path copy = folder / ("table-" + Option("Q5TSerialNumber") + ".block");
    EXPECT_EQ(Mode(parent), 0700u);
    EXPECT_EQ(Mode(folder), 0700u);
    EXPECT_EQ(Mode(copy), 0600u);
    // Only the copy: the file it was written through is gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(StateFolder, ACopyOthersCouldHaveWrittenIsNeverUsed) {
    const std::filesystem::path folder = stateFolder_.Path();
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    std::vector<float> white(36, 0.85f);
    ASSERT_EQ(Q5_SynchronizeWhitebases(white.data()), 0) << LastError();
    const std::string serial = Option("Q5TSerialNumber");
    const std::filesystem::path copy = folder / ("table-" + serial + ".block");
    ASSERT_TRUE(std::filesystem::exists(copy));
    const bool root = ::geteuid() == 0;
    const struct {
        const char* what;
        std::filesystem::path path;
        unsigned mode;
        bool otherOwner;
        std::string problem;
    } cases[] = {
        {"folder writable by its group", folder, 0770, false, " is writable by group or others"},
        {"folder writable by others", folder, 0703, false, " is writable by group or others"},
        {"copy writable by its group", copy, 0620, false, " is writable by group or others"},
        {"copy writable by others", copy, 0602, false, " is writable by group or others"},
        {"folder of another user", folder, 0700, true, " is not the user's own"},
        {"copy of another user", copy, 0600, true, " is not the user's own"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Giving a file away takes root.
        if (c.otherOwner && !root)
            continue;
        // A controller that starts without a block.
        ResetAll();
        ASSERT_EQ(q5sim_firmware_remove_config_block(0), 0);
        std::filesystem::permissions(c.path, std::filesystem::perms(c.mode));
        if (c.otherOwner) {
            ASSERT_EQ(::chown(c.path.c_str(), Nobody, static_cast<gid_t>(-1)), 0);
        }
        const std::string refusal = c.path.string() + c.problem + ".";
        const int erases = q5sim_firmware_commands_received(0, "u2");

        // Not taken for a repair: the opening fails with its own reason, the host learns why.
        EXPECT_EQ(Q5_SetPosition(20.0f, 20.0f), 1);
        EXPECT_EQ(FirstLine(LastError()),
                  "Device initialization failed : No configuration data available. (8).");
        EXPECT_EQ(Option("Q5TFlashRepair"),
                  "The configuration block of table " + serial +
                      " was unusable (Invalid configuration data (No config block.).); its copy " +
                      copy.string() + " was not used: Can't read the copy of the configuration " +
                      "block " + copy.string() + ": " + refusal);
        EXPECT_EQ(q5sim_firmware_commands_received(0, "u2"), erases);

        // Nor is a block written to that table: the folder could not be trusted with a copy
        // again, and the copy there is none to repair a cut write from.
        {
            std::ifstream in(copy, std::ios::binary);
            const std::string block{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
            std::string text;
            for (unsigned char b : block)
                text += "0123456789abcdef"[b >> 4], text += "0123456789abcdef"[b & 15];
            EXPECT_EQ(SetOption("Q5TFlashBlock", text), 10);
            const std::string where =
                "Can't keep a copy of the configuration block in " + folder.string() + ": ";
            EXPECT_EQ(LastError(),
                      c.path == folder
                          ? where + refusal
                          : where +
                                "the table's block does not load (Invalid configuration data (No "
                                "config block.).) and its copy " +
                                copy.string() +
                                " was not used: Can't read the copy of the configuration block " +
                                copy.string() + ": " + refusal);
            EXPECT_EQ(q5sim_firmware_commands_received(0, "u2"), erases);
        }

        if (c.otherOwner) {
            ASSERT_EQ(::chown(c.path.c_str(), ::geteuid(), static_cast<gid_t>(-1)), 0);
        }
        std::filesystem::permissions(c.path,
                                     std::filesystem::perms(c.path == folder ? 0700 : 0600));
    }
}
