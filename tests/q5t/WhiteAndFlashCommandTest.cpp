// SPDX-License-Identifier: MIT
// q5t's commands for the table's white base and its configuration block: sync-white, white
// show, flash backup and flash restore, on the simulated table.
#include "Files/FlashBlockFile.h"
#include "Files/WhiteBaseFile.h"
#include "Output/Numbers.h"
#include "Q5tFixture.h"
#include "q5sim.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

using Varneth::Tools::q5t::FlashBlockFile;
using Varneth::Tools::q5t::FormatFixed;
using Varneth::Tools::q5t::WhiteBaseFile;

namespace {

using Bytes = std::vector<uint8_t>;

// The simulated controller keeps its configuration block at 0xC000 (its sector 6).
constexpr unsigned BlockAddress = 0xC000;

void WriteValues(const std::string& path, const std::vector<double>& values) {
    std::ofstream file(path);
    for (double value : values) {
        file << FormatFixed(value, 6) << "\n";
    }
}

std::vector<double> Ramp(double first) {
    std::vector<double> values;
    for (int band = 0; band < 36; ++band) {
        values.push_back(first + 0.005 * band);
    }
    return values;
}

Bytes StoredBlock() {
    Bytes bytes(360);
    EXPECT_EQ(q5sim_firmware_read_flash(0, BlockAddress, bytes.data(), unsigned(bytes.size())), 0);
    return bytes;
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int Erases() {
    return q5sim_firmware_commands_received(0, "u2");
}

// The simulated world kept from this process for the q5t processes it starts, for as long
// as the object lives.
class KeptWorld {
public:
    KeptWorld() { setenv("Q5SIM_STATE", folder_.Path().c_str(), 1); }
    ~KeptWorld() { unsetenv("Q5SIM_STATE"); }
    KeptWorld(const KeptWorld&) = delete;
    KeptWorld& operator=(const KeptWorld&) = delete;

private:
    TemporaryFolder folder_;
};

} // namespace

class WhiteAndFlashCommandTest : public Q5tFixture {
protected:
    // The white base the table holds, as q5t white show prints it, read back as values.
    std::vector<double> Stored() {
        const Outcome shown = Run({"white", "show"});
        EXPECT_EQ(shown.exitCode, 0) << shown.err;
        const std::string path = folder_.File("shown.txt");
        std::ofstream(path) << shown.out;
        return WhiteBaseFile::Read(path);
    }
};

TEST_F(WhiteAndFlashCommandTest, WhiteShowPrintsTheStoredWhiteBaseAndWhenItCame) {
    const Outcome outcome = Run({"white", "show"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    // The factory's white base, measured on 2025-07-01.
    EXPECT_EQ(outcome.out.rfind("# white base of table 10000001\n"
                                "# transferred 2025-07-01T00:00:00Z\n"
                                "0.862\t# 380 nm\n"
                                "0.8635\t# 390 nm\n",
                                0),
              0u)
        << outcome.out;
    EXPECT_NE(outcome.out.find("\t# 730 nm\n"), std::string::npos);
    float tile[36];
    q5sim_tile_spectrum(tile);
    const std::vector<double> stored = Stored();
    for (int i = 0; i < 36; ++i) {
        EXPECT_NEAR(stored[i], tile[i], 1e-5) << i;
    }
}

TEST_F(WhiteAndFlashCommandTest, SyncWhiteShowsBothSavesTheOldOneAndStoresTheNew) {
    const std::vector<double> factory = Stored();
    const std::string first = folder_.File("white.txt");
    WriteValues(first, Ramp(0.8));
    const Outcome outcome = Run({"sync-white", first});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("white base of table 10000001: stored (transferred "
                               "2025-07-01T00:00:00Z) and new\n"),
              std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("  380   0.8620    0.8000\n"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("  730   0.9145    0.9750\n"), std::string::npos) << outcome.out;
    const std::string backup = folder_.File("white.previous.txt");
    EXPECT_NE(outcome.out.find("previous white base saved to " + backup), std::string::npos)
        << outcome.out;
    EXPECT_EQ(outcome.out.substr(outcome.out.size() - 32), "white base: stored in the table\n");
    const std::vector<double> stored = Stored();
    for (int i = 0; i < 36; ++i) {
        EXPECT_NEAR(stored[i], Ramp(0.8)[i], 1e-5) << i;
    }

    // The backup is the factory's white base, and sync-white puts it back; that second
    // run never overwrites the first backup.
    EXPECT_EQ(WhiteBaseFile::Read(backup), factory);
    ASSERT_EQ(Run({"sync-white", backup, "--backup", folder_.File("mine.txt")}).exitCode, 0);
    EXPECT_EQ(Stored(), factory);
    EXPECT_EQ(WhiteBaseFile::Read(folder_.File("mine.txt")), stored);
    ASSERT_EQ(Run({"sync-white", first}).exitCode, 0);
    EXPECT_EQ(WhiteBaseFile::Read(folder_.File("white.previous-2.txt")), factory);
    EXPECT_EQ(WhiteBaseFile::Read(backup), factory);
    // Without a backup, no file comes.
    ASSERT_EQ(Run({"sync-white", backup, "--no-backup"}).exitCode, 0);
    EXPECT_FALSE(std::ifstream(folder_.File("white.previous-3.txt")).good());
}

// --backup FILE is never the white base being stored, and replaces an existing file only
// with --force; a refusal comes before the table is touched.
TEST_F(WhiteAndFlashCommandTest, SyncWhiteBackupTakesNoExistingFileUnasked) {
    const std::vector<double> factory = Stored();
    const std::string white = folder_.File("white.txt");
    WriteValues(white, Ramp(0.8));
    const std::string text = ReadText(white);
    const int erases = Erases();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"sync-white", white, "--backup", white},
          {"sync-white", white, "--backup", white, "--force"},
          {"sync-white", white, "--force", "--backup", folder_.Path() + "/./white.txt"}}) {
        const Outcome own = Run(args);
        EXPECT_EQ(own.exitCode, 2) << own.err;
        EXPECT_EQ(own.err, "q5t: the backup would overwrite the white base '" + white +
                               "': choose another --backup FILE\n");
    }
    const std::string kept = folder_.File("kept.txt");
    std::ofstream(kept) << "an earlier backup\n";
    const Outcome existing = Run({"sync-white", white, "--backup", kept});
    EXPECT_EQ(existing.exitCode, 3) << existing.err;
    EXPECT_EQ(existing.err, "q5t: '" + kept + "' exists already (--force replaces it)\n");
    EXPECT_EQ(ReadText(kept), "an earlier backup\n");
    EXPECT_EQ(ReadText(white), text);
    EXPECT_EQ(Erases(), erases);
    EXPECT_EQ(Stored(), factory);

    const Outcome forced = Run({"sync-white", white, "--backup", kept, "--force"});
    ASSERT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_EQ(WhiteBaseFile::Read(kept), factory);
    EXPECT_EQ(ReadText(white), text);
}

TEST_F(WhiteAndFlashCommandTest, SyncWhiteRefusesAnythingButAPlausibleWhiteBaseBeforeTheTable) {
    struct Case {
        const char* name;
        std::string content;
        std::string message;
    };
    std::string percent;
    for (int i = 0; i < 36; ++i) {
        percent += "86.2\n";
    }
    std::string low = "0.25\n";
    for (int i = 1; i < 36; ++i) {
        low += "0.9\n";
    }
    const Case cases[] = {
        {"short", "0.9 0.9 0.9\n", "holds 3 numbers; a white base has 36"},
        {"comma", "0,9" + std::string(35 * 4, ' '), "a white-base value must be a number"},
        {"not a number", "nan" + std::string(35, '\n'), "a white-base value must be a number"},
        {"cgats",
         "CGATS.17\nNUMBER_OF_FIELDS 1\nBEGIN_DATA_FORMAT\nSPECTRAL_380\nEND_DATA_FORMAT\n"
         "NUMBER_OF_SETS 1\nBEGIN_DATA\n0.9\nEND_DATA\n",
         "is a CGATS file; sync-white takes a file of 36 numbers"},
        {"per cent", percent,
         "the value at 380 nm, 86.2000, is no plausible reflectance of a white tile (0.3 to "
         "1.2); per cent? divide by 100; nothing stored (--force stores it all the same)"},
        {"too dark", low, "the value at 380 nm, 0.2500, is no plausible reflectance"},
    };
    // An unplugged table would fail any call: the file must be refused first.
    ASSERT_EQ(q5sim_converter_unplug(0, 1), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder_.File(c.name);
        std::ofstream(path) << c.content;
        const Outcome outcome = Run({"sync-white", path});
        EXPECT_EQ(outcome.exitCode, 3);
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.out, "");
    }
    const Outcome missing = Run({"sync-white", folder_.File("none")});
    EXPECT_EQ(missing.exitCode, 3);
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
}

TEST_F(WhiteAndFlashCommandTest, ForcedValuesOutsideThePlausibleRangeStillMeetTheLibrarysRule) {
    std::vector<double> bright = Ramp(0.8);
    bright[3] = 1.35;
    const std::string path = folder_.File("bright.txt");
    WriteValues(path, bright);
    ASSERT_EQ(Run({"sync-white", path}).exitCode, 3);
    const Outcome forced = Run({"sync-white", path, "--force"});
    ASSERT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_NEAR(Stored()[3], 1.35, 1e-6);

    // No value at or below zero reaches the flash, forced or not.
    bright[3] = -0.5;
    WriteValues(path, bright);
    const int erases = Erases();
    const Outcome negative = Run({"sync-white", path, "--force", "--no-backup"});
    EXPECT_EQ(negative.exitCode, 1);
    EXPECT_NE(negative.err.find("Q5_SynchronizeWhitebases failed with code 103: White data "
                                "contains invalid values."),
              std::string::npos)
        << negative.err;
    EXPECT_EQ(Erases(), erases);
}

TEST_F(WhiteAndFlashCommandTest, SyncWhiteReportsAFailedFlashWriteAndTheTableKeepsItsBlock) {
    const std::vector<double> factory = Stored();
    const std::string path = folder_.File("white.txt");
    WriteValues(path, Ramp(0.8));
    ASSERT_EQ(q5sim_firmware_fail_flash_write(0, 1, 5), 0);
    const Outcome outcome = Run({"sync-white", path});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.out.find("white base: stored"), std::string::npos);
    EXPECT_EQ(outcome.err.rfind("q5t: Q5_SynchronizeWhitebases failed with code 9: Can't write "
                                "to ram: invalid destination or block size (5).",
                                0),
              0u)
        << outcome.err;
    // The write was refused after the erase: the reopening put the library's copy back.
    EXPECT_NE(outcome.err.find("\nq5t: The configuration block of table 10000001 was unusable "),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(Stored(), factory);
}

TEST_F(WhiteAndFlashCommandTest, FlashBackupAndRestorePutBackATableThatCannotOpen) {
    const std::string path = folder_.File("table.block");
    const Outcome saved = Run({"flash", "backup", path});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_EQ(saved.out, "configuration block of 360 bytes, version V2.1 of table 10000001 "
                         "saved to " +
                             path + "\n");
    const Bytes block = ReadBytes(path);
    EXPECT_EQ(block, StoredBlock());
    EXPECT_EQ(FlashBlockFile::Problem(block), "");
    // An existing file is kept unless asked.
    EXPECT_EQ(Run({"flash", "backup", path}).exitCode, 3);
    EXPECT_EQ(Run({"flash", "backup", path, "--force"}).exitCode, 0);

    // Another host wrote the table, or this one lost its state folder: no repair from it.
    ASSERT_EQ(q5sim_firmware_remove_config_block(0), 0);
    ASSERT_NE(Run({"position"}).exitCode, 0);
    const int erases = Erases();
    const Outcome declined = Run({"flash", "restore", path}, false, "n\n");
    EXPECT_EQ(declined.exitCode, 2);
    EXPECT_NE(declined.out.find("the table's own block cannot be read: "), std::string::npos)
        << declined.out;
    EXPECT_NE(declined.out.find("Write it into the table's flash memory? [y/N] "),
              std::string::npos);
    EXPECT_NE(declined.err.find("nothing written: not confirmed"), std::string::npos);
    EXPECT_EQ(Erases(), erases);

    // Written into a table without a block, the block could be cut short with no copy on the
    // host to repair it from: refused before the flash changes.
    const Outcome refused = Run({"flash", "restore", path, "--yes"});
    EXPECT_EQ(refused.exitCode, 1);
    const std::string copy = (stateFolder_.Path() / "table-10000001.block").string();
    EXPECT_NE(refused.err.find("q5t: Q5_SetOption(\"Q5TFlashBlock\", the block of '" + path +
                               "') failed with code 10: Can't keep a copy of the configuration "
                               "block in " +
                               stateFolder_.Path().string() +
                               ": the table's block does not load (Invalid configuration data (No "
                               "config block.).) and " +
                               copy + " does not exist."),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(Erases(), erases);

    // The backup put in the state folder as the library's copy: the opening repairs from it.
    std::filesystem::copy_file(path, copy);
    std::filesystem::permissions(copy, std::filesystem::perms(0600));
    const Outcome restored = Run({"flash", "restore", path}, false, "y\n");
    ASSERT_EQ(restored.exitCode, 0) << restored.err;
    EXPECT_NE(restored.out.find("configuration block written; the table opened with it\n"),
              std::string::npos);
    EXPECT_NE(restored.err.find("q5t: The configuration block of table 10000001 was unusable "),
              std::string::npos)
        << restored.err;
    EXPECT_EQ(StoredBlock(), block);
    EXPECT_EQ(Run({"position"}).exitCode, 0);
    // With --yes nothing is asked; the same block again is said to be the same.
    const Outcome again = Run({"flash", "restore", path, "--yes"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find("the table holds this very block\n"), std::string::npos);
    EXPECT_EQ(again.out.find("[y/N]"), std::string::npos);
}

TEST_F(WhiteAndFlashCommandTest, FlashRestoreTakesTheLibrarysOwnCopyAndRefusesBrokenFiles) {
    // A synchronisation leaves the library's copy of the block in its state folder.
    const std::string white = folder_.File("white.txt");
    WriteValues(white, Ramp(0.8));
    ASSERT_EQ(Run({"sync-white", white, "--no-backup"}).exitCode, 0);
    const std::string copy = (stateFolder_.Path() / "table-10000001.block").string();
    const Bytes kept = ReadBytes(copy);
    ASSERT_EQ(kept, StoredBlock());

    const struct {
        const char* name;
        Bytes bytes;
        std::string problem;
    } cases[] = {
        {"empty", {}, "too short for a configuration block"},
        {"cut", Bytes(kept.begin(), kept.end() - 1), "its size field says 360 bytes, it has 359"},
        {"changed",
         [&] {
             Bytes b = kept;
             ++b[100];
             return b;
         }(),
         "its checksum is wrong"},
        {"no size", Bytes(20, 0), "its size field (0) is no block size (16 to 8192)"},
    };
    const int erases = Erases();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder_.File(c.name);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        const Outcome outcome = Run({"flash", "restore", path, "--yes"});
        EXPECT_EQ(outcome.exitCode, 3);
        EXPECT_EQ(outcome.err, "q5t: '" + path + "' is no configuration block: " + c.problem +
                                   "; nothing written\n");
    }
    EXPECT_EQ(Erases(), erases);

    // A table with the factory's block takes the kept one.
    q5sim_reset();
    ASSERT_NE(StoredBlock(), kept);
    ASSERT_EQ(Run({"flash", "restore", copy, "--yes"}).exitCode, 0);
    EXPECT_EQ(StoredBlock(), kept);
}

TEST_F(WhiteAndFlashCommandTest, BadCommandLinesNeverReachTheTable) {
    const std::vector<std::vector<std::string>> lines = {
        {"sync-white"},
        {"sync-white", "a", "b"},
        {"sync-white", "a", "--backup", "b", "--no-backup"},
        {"sync-white", "a", "--backup"},
        {"white"},
        {"white", "list"},
        {"flash"},
        {"flash", "backup"},
        {"flash", "erase", "x"},
        {"flash", "restore", "x", "y"},
        {"flash", "restore", "x", "--yes=1"},
    };
    ASSERT_EQ(q5sim_converter_unplug(0, 1), 0);
    for (const auto& line : lines) {
        SCOPED_TRACE(line.size() > 1 ? line[0] + " " + line[1] : line[0]);
        const Outcome outcome = Run(line);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err.rfind("q5t: ", 0), 0u) << outcome.err;
    }
}

// The q5t executable itself, each run a process of its own and so a fresh simulated world
// with the factory's block: what the commands answer with, and the files they leave behind.
TEST_F(WhiteAndFlashCommandTest, AsProcessesTheCommandsAnswerByExitCodeAndLeaveTheirFiles) {
    const auto q5t = [](std::vector<std::string> args) {
        args.insert(args.begin(), Q5tExecutable());
        return RunProcess(args);
    };
    const std::filesystem::path copy = stateFolder_.Path() / "table-10000001.block";
    const ProcessResult shown = q5t({"white", "show"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(shown.out.rfind("# white base of table 10000001\n"
                              "# transferred 2025-07-01T00:00:00Z\n0.862\t# 380 nm\n",
                              0),
              0u)
        << shown.out;
    EXPECT_EQ(shown.err, "");
    const std::string factoryWhite = folder_.File("factory.txt");
    std::ofstream(factoryWhite) << shown.out;

    // A refused file: nothing saved beside it, nothing kept by the library.
    const std::string white = folder_.File("white.txt");
    std::ofstream(white) << "CGATS.17\nBEGIN_DATA\n0.9\nEND_DATA\n";
    const ProcessResult refused = q5t({"sync-white", white});
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err.rfind("q5t: '" + white + "' is a CGATS file; ", 0), 0u) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(folder_.File("white.previous.txt")));
    EXPECT_TRUE(std::filesystem::is_empty(stateFolder_.Path()));

    WriteValues(white, Ramp(0.8));
    const ProcessResult synced = q5t({"sync-white", white});
    ASSERT_EQ(synced.exitCode, 0) << synced.err;
    EXPECT_EQ(synced.err, "");
    const std::string tail = "previous white base saved to " + folder_.File("white.previous.txt") +
                             " (q5t sync-white puts it back)\nwhite base: stored in the table\n";
    ASSERT_GE(synced.out.size(), tail.size());
    EXPECT_EQ(synced.out.substr(synced.out.size() - tail.size()), tail) << synced.out;
    EXPECT_EQ(WhiteBaseFile::Read(folder_.File("white.previous.txt")),
              WhiteBaseFile::Read(factoryWhite));
    // The library kept the new block, whole.
    const Bytes kept = ReadBytes(copy.string());
    EXPECT_EQ(FlashBlockFile::Problem(kept), "");

    // This process's table holds the factory's block: not the one kept.
    const std::string block = folder_.File("table.block");
    const ProcessResult saved = q5t({"flash", "backup", block});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_EQ(saved.err, "");
    const Bytes factory = ReadBytes(block);
    EXPECT_EQ(FlashBlockFile::Problem(factory), "");
    EXPECT_NE(factory, kept);
    const ProcessResult twice = q5t({"flash", "backup", block});
    EXPECT_EQ(twice.exitCode, 3);
    EXPECT_EQ(twice.err, "q5t: '" + block + "' exists already (--force replaces it)\n");
    EXPECT_EQ(ReadBytes(block), factory);

    // Restoring asks; no answer (the input is empty) writes nothing.
    const ProcessResult unasked = q5t({"flash", "restore", copy.string()});
    EXPECT_EQ(unasked.exitCode, 2);
    EXPECT_EQ(unasked.out, copy.string() +
                               ": configuration block of 360 bytes, version V2.1\n"
                               "the table holds another configuration block of 360 bytes, "
                               "version V2.1\nWrite it into the table's flash memory? [y/N] \n");
    EXPECT_EQ(unasked.err, "q5t: nothing written: not confirmed (--yes writes without asking)\n");
    EXPECT_EQ(ReadBytes(copy.string()), kept);
    // With --yes it writes; the library's copy follows the table's block.
    const ProcessResult restored = q5t({"flash", "restore", block, "--yes"});
    ASSERT_EQ(restored.exitCode, 0) << restored.err;
    EXPECT_EQ(restored.out, block + ": configuration block of 360 bytes, version V2.1\n"
                                    "the table holds this very block\n"
                                    "configuration block written; the table opened with it\n");
    EXPECT_EQ(restored.err, "");
    EXPECT_EQ(ReadBytes(copy.string()), factory);
}

// A write cut by the converter going away, and the host gone with it: the next q5t, a
// process of its own, finds the table as the cut left it (the simulated world is kept in
// Q5SIM_STATE) and the library's copy in the state folder, and opens the table with the old
// block or the new one, never neither.
TEST_F(WhiteAndFlashCommandTest, AWriteCutShortIsMendedByTheNextProcess) {
    const std::string white = folder_.File("white.txt");
    WriteValues(white, Ramp(0.8));
    const std::filesystem::path copy = stateFolder_.Path() / "table-10000001.block";
    const struct {
        const char* letters;
        bool newBlock; // the cut came after the block was whole
    } cases[] = {{"u2", false}, {"u9", false}, {"u1", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letters);
        const KeptWorld world;
        q5sim_reset();
        const std::vector<double> factory = Stored();
        q5sim_firmware_target(0, c.letters);
        q5sim_firmware_unplug_at_command(0);
        EXPECT_EQ(Run({"sync-white", white, "--no-backup"}).exitCode, 1);
        q5sim_firmware_clear_faults(0);
        q5sim_converter_unplug(0, 0);
        ASSERT_EQ(q5sim_state_save(), 0);

        const ProcessResult next = RunProcess({Q5tExecutable(), "white", "show"});
        ASSERT_EQ(next.exitCode, 0) << next.err;
        const std::string shown = folder_.File("shown.txt");
        std::ofstream(shown) << next.out;
        if (c.newBlock) {
            EXPECT_EQ(next.err, "");
            EXPECT_EQ(WhiteBaseFile::Read(shown), WhiteBaseFile::Read(white));
        } else {
            EXPECT_EQ(next.err, "q5t: The configuration block of table 10000001 was unusable "
                                "(Invalid configuration data (No config block.).) and was "
                                "restored from " +
                                    copy.string() + ".\n");
            EXPECT_EQ(WhiteBaseFile::Read(shown), factory);
        }
        // Mended for good: the process after finds nothing to repair.
        const ProcessResult after = RunProcess({Q5tExecutable(), "white", "show"});
        EXPECT_EQ(after.exitCode, 0);
        EXPECT_EQ(after.err, "");
        EXPECT_EQ(after.out, next.out);
    }
}
