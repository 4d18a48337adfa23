// SPDX-License-Identifier: MIT
// The table's configuration block as a host reaches it: the copy the library keeps on the
// host for every table it writes, and the whole block read and written as the option
// "Q5TFlashBlock".
#include "Scenario.h"

#include <fstream>
#include <functional>

using ConfigurationBlock = Scenario;

namespace {

using Bytes = std::vector<uint8_t>;

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

Bytes FromHex(const std::string& text) {
    Bytes bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string ToHex(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// The checksum makes the 32-bit sum of all the block's bytes 0.
void Seal(Bytes& block) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 4 < block.size(); ++i)
        sum += block[i];
    const uint32_t checksum = 0u - sum;
    for (size_t i = 0; i < 4; ++i)
        block[block.size() - 4 + i] = static_cast<uint8_t>(checksum >> (8 * i));
}

// Id 1013, the maximum speed, lies after the size, ids 2, 3 and 1001 to 1012.
constexpr size_t MaxSpeedOffset = 4 * 15;
// Id 3000, the white base: 36 floats.
constexpr size_t WhiteOffset = 88;

int Erases() {
    return q5sim_firmware_commands_received(0, "u2");
}

void PutWord(Bytes& block, size_t offset, uint32_t word) {
    for (size_t i = 0; i < 4; ++i)
        block[offset + i] = static_cast<uint8_t>(word >> (8 * i));
}

// Ids 1009 to 1013: the travel in x and y (minimum, maximum), then the maximum speed.
constexpr size_t XMinimumOffset = 4 * 11;
constexpr size_t XMaximumOffset = 4 * 12;
constexpr size_t YMinimumOffset = 4 * 13;
constexpr size_t YMaximumOffset = 4 * 14;

Bytes Changed(Bytes block, size_t offset, uint32_t word) {
    PutWord(block, offset, word);
    Seal(block);
    return block;
}

// The first `size` bytes of `block` as a block of their own.
Bytes Cut(Bytes block, size_t size) {
    block.resize(size);
    PutWord(block, 0, static_cast<uint32_t>(size));
    Seal(block);
    return block;
}

// One command through the library's pass-through to the table, its completion read back.
void Exchange(const std::string& command) {
    std::string frame = ";" + command;
    Q5SerialRecord write{frame.data(), static_cast<int32_t>(frame.size()), 0, 0, 0, nullptr};
    ASSERT_EQ(Q5_Private(1001, &write), 0);
    ASSERT_EQ(write.failed & 0xFF, 0) << write.errorText;
    const std::string completed = ":$" + command.substr(0, command[0] == 'r' ? 1 : 2);
    std::string answers;
    for (int i = 0; i < 20 && answers.find('\r', answers.find(completed)) == std::string::npos;
         ++i) {
        Q5SerialRecord read{nullptr, 64, 500, 0, 0, nullptr};
        ASSERT_EQ(Q5_Private(1002, &read), 0);
        answers.append(read.data, static_cast<size_t>(read.count));
    }
    ASSERT_NE(answers.find(completed + "0"), std::string::npos)
        << command.substr(0, 12) << ": " << answers;
}

// Writes `block` into the table's flash with the controller's own commands, as a program
// that checks nothing would, and closes the library's table. The controller is left in its
// start-up mode: the next opening has it read the block.
void PlantBlock(Bytes block) {
    block.resize(512, 0xFF);
    const std::string sector = "66";
    Exchange("r");
    // The controller ignores its line while it restarts.
    Q5SerialRecord pause{nullptr, 1, 1000, 0, 0, nullptr};
    ASSERT_EQ(Q5_Private(1002, &pause), 0);
    Exchange("uA271828");
    Exchange("u0" + sector);
    Exchange("u2" + sector);
    Exchange("u900002" + ToHex(Bytes(block.begin(), block.begin() + 256)));
    Exchange("u901002" + ToHex(Bytes(block.begin() + 256, block.end())));
    Exchange("u0" + sector);
    Exchange("u10c00000003");
    Exchange("uB");
    ASSERT_EQ(Q5_SetOption("Reset", "All"), 0);
}

Bytes Kept(const std::filesystem::path& copy) {
    std::ifstream in(copy, std::ios::binary);
    return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST_F(ConfigurationBlock, ReadsAsTheTablesBytesAndAChangedBlockIsWrittenBack) {
    const std::string text = Option("Q5TFlashBlock");
    ASSERT_EQ(text.size(), 2u * 360) << LastError();
    // The size first, least significant byte first.
    EXPECT_EQ(text.substr(0, 8), "68010000");
    Bytes block = FromHex(text);
    Bytes stored(block.size());
    ASSERT_EQ(q5sim_firmware_read_flash(0, 0xC000, stored.data(), unsigned(stored.size())), 0);
    EXPECT_EQ(block, stored);

    block[MaxSpeedOffset] = 450 & 0xFF;
    block[MaxSpeedOffset + 1] = 450 >> 8;
    Seal(block);
    ASSERT_EQ(SetOption("Q5TFlashBlock", ToHex(block)), 0) << LastError();
    // The next call opens the table with it.
    EXPECT_EQ(Option("Q5TMaxSpeed"), "450");
    EXPECT_EQ(Option("Q5TFlashBlock"), ToHex(block));
    EXPECT_EQ(Q5_SetPosition(30.0f, 30.0f), 0) << LastError();
}

TEST_F(ConfigurationBlock, TextThatIsNoWholeBlockIsRefusedBeforeTheTableIsTouched) {
    const Bytes block = FromHex(Option("Q5TFlashBlock"));
    ASSERT_EQ(block.size(), 360u) << LastError();
    Bytes changed = block;
    ++changed[100];
    Bytes longer = block;
    longer.push_back(0);
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "parameter must not be empty"},
        {ToHex(block).substr(1), "Invalid configuration block: not two hex digits per byte."},
        {"x" + ToHex(block).substr(1), "Invalid configuration block: not two hex digits per byte."},
        {ToHex(block) + " ", "Invalid configuration block: not two hex digits per byte."},
        {"0a00", "Invalid configuration block: Too less flash data."},
        {"0f000000", "Invalid configuration block: Invalid flash size."},
        {ToHex(changed), "Invalid configuration block: Checksum error in flash."},
        {ToHex(longer), "Invalid configuration block: Flash data does not match its block size."},
    };
    const int erases = Erases();
    for (const auto& c : cases) {
        EXPECT_EQ(SetOption("Q5TFlashBlock", c.text), 10) << c.error;
        EXPECT_EQ(LastError(), c.error);
    }
    EXPECT_EQ(Erases(), erases);
    EXPECT_EQ(Option("Q5TFlashBlock"), ToHex(block));
}

TEST_F(ConfigurationBlock, WritingTheBlockBackMendsATableThatCannotOpen) {
    const std::string saved = Option("Q5TFlashBlock");
    const std::filesystem::path copy =
        stateFolder_.Path() / ("table-" + Option("Q5TSerialNumber") + ".block");
    // Whole, and the controller starts with it, but its white base is no use: with an
    // instrument on the table the opening fails, and no repair is due.
    PlantBlock(Changed(FromHex(saved), WhiteOffset + 4 * 7, 0x7FC00000u));
    EXPECT_EQ(Q5_SetPosition(20.0f, 20.0f), 103);
    EXPECT_EQ(FirstLine(LastError()), "White data contains invalid values.");
    // The block the table holds is the copy the write keeps first; the block written back
    // follows once it is read back.
    ASSERT_EQ(SetOption("Q5TFlashBlock", saved), 0) << LastError();
    EXPECT_EQ(ToHex(Kept(copy)), saved);
    EXPECT_EQ(Q5_SetPosition(20.0f, 20.0f), 0) << LastError();
    EXPECT_EQ(Option("Q5TFlashBlock"), saved);
}

TEST_F(ConfigurationBlock, EveryWriteLeavesTheWrittenBlockInTheStateFolder) {
    ASSERT_EQ(Q5_IsTableConnected(), 0) << LastError();
    const std::filesystem::path copy =
        stateFolder_.Path() / ("table-" + Option("Q5TSerialNumber") + ".block");
    EXPECT_FALSE(std::filesystem::exists(copy));
    std::vector<float> white(36, 0.85f);
    ASSERT_EQ(Q5_SynchronizeWhitebases(white.data()), 0) << LastError();
    std::ifstream in(copy, std::ios::binary);
    const Bytes kept{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(ToHex(kept), Option("Q5TFlashBlock"));
}

TEST_F(ConfigurationBlock, NoWriteWithoutACopyOnTheHost) {
    ASSERT_EQ(Q5_IsTableConnected(), 0) << LastError();
    const std::string before = Option("Q5TFlashBlock");
    // The state folder cannot be made: its place is taken by a file.
    const std::filesystem::path file = stateFolder_.Path() / "taken";
    std::ofstream(file) << "x";
    TemporaryStateFolder::Set(file.string());
    const int erases = Erases();
    const int resets = q5sim_firmware_commands_received(0, "r");
    std::vector<float> white(36, 0.85f);
    EXPECT_EQ(Q5_SynchronizeWhitebases(white.data()), 10);
    EXPECT_EQ(LastError().rfind(
                  "Can't keep a copy of the configuration block in " + file.string() + ": ", 0),
              0u)
        << LastError();
    // The first calibration records the instrument in the flash: refused alike.
    EXPECT_EQ(Q5_Calibrate(), 10);
    EXPECT_EQ(Erases(), erases);
    EXPECT_EQ(q5sim_firmware_commands_received(0, "r"), resets);
    EXPECT_EQ(Option("Q5TFlashBlock"), before);
    EXPECT_EQ(Q5_SetPosition(20.0f, 20.0f), 0) << LastError();
}

TEST_F(ConfigurationBlock, ARepairThatFailsLeavesTheTableClosedNotHalfOpen) {
    ASSERT_EQ(Q5_IsTableConnected(), 0) << LastError();
    const std::string before = Option("Q5TFlashBlock");
    // The write is refused after the erase, and so is the copy into flash of the repair
    // that the reopening tries.
    ASSERT_EQ(q5sim_firmware_fail_flash_write(0, 1, 6), 0);
    ASSERT_EQ(q5sim_firmware_force_error(0, "u1", 6), 0);
    std::vector<float> white(36, 0.85f);
    EXPECT_EQ(Q5_SynchronizeWhitebases(white.data()), 9);
    EXPECT_EQ(FirstLine(LastError()), "Can't write to ram: FLASH busy (6).");
    EXPECT_NE(Option("Q5TFlashRepair").find("; writing back its copy "), std::string::npos)
        << Option("Q5TFlashRepair");
    // The next call opens the table from the start, repairing the block: the move takes
    // the block's limits, not those of no block at all.
    EXPECT_EQ(Q5_SetPosition(20.0f, 20.0f), 0) << LastError();
    EXPECT_EQ(Head(), std::make_pair(20.0, 20.0));
    EXPECT_NE(Option("Q5TFlashRepair").find(" was restored from "), std::string::npos);
    EXPECT_EQ(Option("Q5TFlashBlock"), before);
}

TEST_F(ConfigurationBlock, ACalibrationWhoseRecordWriteFailsLeavesAWorkingTable) {
    ASSERT_EQ(Q5_IsTableConnected(), 0) << LastError();
    const std::string before = Option("Q5TFlashBlock");
    // The first calibration of the instrument on this table records it in the flash.
    ASSERT_EQ(q5sim_firmware_fail_flash_write(0, 1, 6), 0);
    EXPECT_EQ(Q5_Calibrate(), 9);
    EXPECT_EQ(FirstLine(LastError()), "Can't write to ram: FLASH busy (6).");
    EXPECT_EQ(Option("Q5TFlashBlock"), before);
    EXPECT_EQ(Q5_SetPosition(20.0f, 20.0f), 0) << LastError();
    EXPECT_EQ(Q5_Calibrate(), 0) << LastError();
}

TEST_F(ConfigurationBlock, AStoredWhiteBaseOfInvalidValuesIsReportedNeverApplied) {
    const Bytes block = FromHex(Option("Q5TFlashBlock"));
    ASSERT_EQ(block.size(), 360u) << LastError();
    // Written by a program that did not check it: a NaN at 450 nm, the checksum right.
    PlantBlock(Changed(block, WhiteOffset + 4 * 7, 0x7FC00000u));
    EXPECT_EQ(Q5_SetPosition(20.0f, 20.0f), 103);
    EXPECT_EQ(FirstLine(LastError()), "White data contains invalid values.");
    EXPECT_EQ(Q5_IsTableConnected(), 2);
    EXPECT_EQ(Q5_Calibrate(), 103);
    // A host without an instrument needs no white base.
    ASSERT_EQ(Q5_SetOption("Q5TUseableWithoutQ5", "yes"), 0);
    EXPECT_EQ(Q5_SetPosition(20.0f, 20.0f), 0) << LastError();
}

TEST_F(ConfigurationBlock, ACopyThatFailsItsOwnChecksIsNeverWrittenToTheTable) {
    std::vector<float> white(36, 0.85f);
    ASSERT_EQ(Q5_SynchronizeWhitebases(white.data()), 0) << LastError();
    const std::string serial = Option("Q5TSerialNumber");
    const std::filesystem::path copy = stateFolder_.Path() / ("table-" + serial + ".block");
    std::ifstream in(copy, std::ios::binary);
    const Bytes kept{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(kept.size(), 360u);
    Bytes changed = kept;
    ++changed[100];
    const struct {
        Bytes bytes;
        std::string problem;
    } cases[] = {
        {changed, "Checksum error in flash."},
        {Bytes(kept.begin(), kept.end() - 4), "Flash data does not match its block size."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        ASSERT_EQ(Q5_SetOption("Reset", "All"), 0);
        std::ofstream(copy, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        ASSERT_EQ(q5sim_firmware_remove_config_block(0), 0);
        const int erases = Erases();
        // The opening fails with its own reason, and the host learns why no repair came.
        EXPECT_EQ(Q5_SetPosition(20.0f, 20.0f), 9);
        EXPECT_EQ(FirstLine(LastError()), "Invalid configuration data (No config block.).");
        EXPECT_EQ(Erases(), erases);
        EXPECT_EQ(Option("Q5TFlashRepair"),
                  "The configuration block of table " + serial +
                      " was unusable (Invalid configuration data (No config block.).); its copy " +
                      copy.string() + " was not used: " + c.problem);
    }
}

TEST_F(ConfigurationBlock, HostBlocksTheTableCannotOpenWithAreRefusedBeforeAnythingIsSent) {
    std::vector<float> white(36, 0.85f);
    ASSERT_EQ(Q5_SynchronizeWhitebases(white.data()), 0) << LastError();
    const std::filesystem::path copy =
        stateFolder_.Path() / ("table-" + Option("Q5TSerialNumber") + ".block");
    const Bytes block = FromHex(Option("Q5TFlashBlock"));
    ASSERT_EQ(block.size(), 360u) << LastError();
    ASSERT_EQ(Kept(copy), block);
    const struct {
        const char* what;
        Bytes block;
        std::string reason;
    } cases[] = {
        {"x travel's maximum -1", Changed(block, XMaximumOffset, 0xFFFFFFFFu),
         "Invalid x travel (minimum 0 not below maximum -1)."},
        {"x travel swapped", Changed(Changed(block, XMinimumOffset, 6400), XMaximumOffset, 0),
         "Invalid x travel (minimum 6400 not below maximum 0)."},
        {"y travel swapped", Changed(Changed(block, YMinimumOffset, 4600), YMaximumOffset, 0),
         "Invalid y travel (minimum 4600 not below maximum 0)."},
        {"y travel empty", Changed(block, YMaximumOffset, 0),
         "Invalid y travel (minimum 0 not below maximum 0)."},
        {"maximum speed 0", Changed(block, MaxSpeedOffset, 0),
         "Invalid maximum speed (0 != [1,65535])."},
        {"maximum speed 2^31-1", Changed(block, MaxSpeedOffset, 0x7FFFFFFFu),
         "Invalid maximum speed (2147483647 != [1,65535])."},
        {"maximum speed 65536", Changed(block, MaxSpeedOffset, 65536),
         "Invalid maximum speed (65536 != [1,65535])."},
        {"block of 16 bytes", Cut(block, 16), "Flash data ends before its motor settings."},
        {"block of 64 bytes", Cut(block, 64), "Flash data ends before its motor settings."},
        {"block of 68 bytes", Cut(block, 68), "Flash data ends before its white base."},
        {"white base of zeros", Changed(block, WhiteOffset + 4 * 3, 0),
         "White data contains zero values."},
        {"white base with a NaN", Changed(block, WhiteOffset + 4 * 7, 0x7FC00000u),
         "White data contains invalid values."},
    };
    const int erases = Erases();
    const int resets = q5sim_firmware_commands_received(0, "r");
    for (const auto& c : cases) {
        EXPECT_EQ(SetOption("Q5TFlashBlock", ToHex(c.block)), 10) << c.what;
        EXPECT_EQ(LastError(), "Invalid configuration block: " + c.reason) << c.what;
    }
    EXPECT_EQ(Erases(), erases);
    EXPECT_EQ(q5sim_firmware_commands_received(0, "r"), resets);
    EXPECT_EQ(Kept(copy), block);
    EXPECT_EQ(Option("Q5TFlashBlock"), ToHex(block));
    // The least the table opens with goes through.
    const Bytes least =
        Changed(Changed(Changed(block, XMaximumOffset, 1), YMaximumOffset, 1), MaxSpeedOffset, 1);
    ASSERT_EQ(SetOption("Q5TFlashBlock", ToHex(least)), 0) << LastError();
    EXPECT_EQ(Option("Q5TMaxSpeed"), "1");
}

TEST_F(ConfigurationBlock, AWriteToATableWithoutABlockKeepsTheCopyKeptBeforeUntilItIsWhole) {
    const std::string factory = Option("Q5TFlashBlock");
    std::vector<float> white(36, 0.85f);
    ASSERT_EQ(Q5_SynchronizeWhitebases(white.data()), 0) << LastError();
    const std::string kept = Option("Q5TFlashBlock");
    const std::string serial = Option("Q5TSerialNumber");
    const std::filesystem::path copy = stateFolder_.Path() / ("table-" + serial + ".block");
    ASSERT_EQ(ToHex(Kept(copy)), kept);
    ASSERT_EQ(Q5_SetOption("Reset", "All"), 0);
    // The table's block is gone, the host writes another, and the write is cut after the
    // erase: the copy kept before is still the sound block.
    ASSERT_EQ(q5sim_firmware_remove_config_block(0), 0);
    ASSERT_EQ(q5sim_firmware_fail_flash_write(0, 1, 5), 0);
    EXPECT_EQ(SetOption("Q5TFlashBlock", factory), 9);
    EXPECT_EQ(FirstLine(LastError()), "Can't write to ram: invalid destination or block size (5).");
    EXPECT_EQ(ToHex(Kept(copy)), kept);
    // A new start of the library: the opening writes it back.
    ASSERT_EQ(Q5_SetOption("Reset", "All"), 0);
    EXPECT_EQ(Q5_SetPosition(20.0f, 20.0f), 0) << LastError();
    EXPECT_EQ(Option("Q5TFlashRepair"),
              "The configuration block of table " + serial +
                  " was unusable (Invalid configuration data (No config block.).) and was "
                  "restored from " +
                  copy.string() + ".");
    EXPECT_EQ(Option("Q5TFlashBlock"), kept);
    // Written whole, the host's block becomes the copy.
    ASSERT_EQ(SetOption("Q5TFlashBlock", factory), 0) << LastError();
    EXPECT_EQ(ToHex(Kept(copy)), factory);
}

TEST_F(ConfigurationBlock, AWriteToATableWhoseBlockDoesNotLoadNeedsACopyOnTheHost) {
    const std::string saved = Option("Q5TFlashBlock");
    const std::filesystem::path folder = stateFolder_.Path();
    const std::filesystem::path copy = folder / ("table-" + Option("Q5TSerialNumber") + ".block");
    const std::string where = "Can't keep a copy of the configuration block in " + folder.string() +
                              ": the table's block ";
    const std::string gone =
        where + "does not load (Invalid configuration data (No config block.).) and ";
    Bytes damaged = FromHex(saved);
    ++damaged[100];
    const auto removed = [] { ASSERT_EQ(q5sim_firmware_remove_config_block(0), 0); };
    const struct {
        const char* what;
        std::function<void()> prepare;
        std::string error;
    } cases[] = {
        {"no block, no copy kept before", removed, gone + copy.string() + " does not exist."},
        {"no block, a copy that fails its checks",
         [&] {
             removed();
             std::ofstream(copy, std::ios::binary)
                 .write(reinterpret_cast<const char*>(damaged.data()),
                        std::streamsize(damaged.size()));
             std::filesystem::permissions(copy, std::filesystem::perms(0600));
         },
         gone + "its copy " + copy.string() + " was not used: Checksum error in flash."},
        {"a block the controller cannot start with, no copy",
         [&] { PlantBlock(Changed(FromHex(saved), XMaximumOffset, 0xFFFFFFFFu)); },
         where + "is unusable (Invalid x travel (minimum 0 not below maximum -1).) and " +
             copy.string() + " does not exist."},
        {"a block that cannot be read, no copy",
         [] { ASSERT_EQ(q5sim_firmware_force_error(0, "u8", 6), 0); },
         where + "does not load (Can't read memory: FLASH busy (6).) and " + copy.string() +
             " does not exist."},
        {"a converter without serial number",
         [&] {
             removed();
             q5sim_converter_set_serial(0, "");
         },
         "Can't keep a copy of the configuration block: the table's converter reports no "
         "serial number."},
        {"no state folder to be made",
         [&] {
             removed();
             std::ofstream(folder / "taken") << "x";
             TemporaryStateFolder::Set((folder / "taken").string());
         },
         "Can't keep a copy of the configuration block in " + (folder / "taken").string() + ": " +
             (folder / "taken").string() + " is not a folder."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetAll();
        TemporaryStateFolder::Set(folder.string());
        std::filesystem::remove(copy);
        std::filesystem::remove(folder / "taken");
        c.prepare();
        const int erases = Erases();
        const int resets = q5sim_firmware_commands_received(0, "r");
        EXPECT_EQ(SetOption("Q5TFlashBlock", saved), 10);
        EXPECT_EQ(FirstLine(LastError()), c.error);
        EXPECT_EQ(Erases(), erases);
        EXPECT_EQ(q5sim_firmware_commands_received(0, "r"), resets);
        q5sim_firmware_clear_faults(0);
    }
    TemporaryStateFolder::Set(folder.string());
}

TEST_F(ConfigurationBlock, TheCopyFollowsTheTableOnlyOnceTheNewBlockIsReadBackWhole) {
    ASSERT_EQ(Q5_IsTableConnected(), 0) << LastError();
    const std::string before = Option("Q5TFlashBlock");
    const std::filesystem::path copy =
        stateFolder_.Path() / ("table-" + Option("Q5TSerialNumber") + ".block");
    // The block is written whole, but reading it back fails: the copy stays the block before.
    ASSERT_EQ(q5sim_firmware_force_error(0, "u8", 6), 0);
    std::vector<float> white(36, 0.85f);
    EXPECT_EQ(Q5_SynchronizeWhitebases(white.data()), 9);
    EXPECT_EQ(FirstLine(LastError()), "Can't read memory: FLASH busy (6).");
    EXPECT_EQ(ToHex(Kept(copy)), before);
    // Read back whole, the next block becomes the copy.
    ASSERT_EQ(Q5_SynchronizeWhitebases(white.data()), 0) << LastError();
    EXPECT_EQ(ToHex(Kept(copy)), Option("Q5TFlashBlock"));
    EXPECT_NE(Option("Q5TFlashBlock"), before);
}

TEST_F(ConfigurationBlock, ABlockTheControllerRefusesIsRepairedFromTheCopy) {
    std::vector<float> white(36, 0.85f);
    ASSERT_EQ(Q5_SynchronizeWhitebases(white.data()), 0) << LastError();
    const std::string kept = Option("Q5TFlashBlock");
    const std::string serial = Option("Q5TSerialNumber");
    const std::filesystem::path copy = stateFolder_.Path() / ("table-" + serial + ".block");
    ASSERT_EQ(ToHex(Kept(copy)), kept);
    const Bytes block = FromHex(kept);
    const struct {
        const char* what;
        Bytes planted;
        std::string damage;
    } cases[] = {
        // Whole, but with travel the controller refuses: it answers 9 at its start.
        {"x travel swapped", Changed(Changed(block, XMinimumOffset, 6400), XMaximumOffset, 0),
         "Invalid x travel (minimum 6400 not below maximum 0)."},
        // Gone: the controller answers 8.
        {"no block", Bytes(512, 0xFF), "Invalid configuration data (No config block.)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Q5_SetOption("Reset", "All"), 0);
        PlantBlock(c.planted);
        const int initialisations = q5sim_firmware_commands_received(0, "i0");
        EXPECT_EQ(Q5_SetPosition(20.0f, 20.0f), 0) << LastError();
        // The controller refused its block twice, and started with the copy.
        EXPECT_EQ(q5sim_firmware_commands_received(0, "i0"), initialisations + 3);
        EXPECT_EQ(Option("Q5TFlashRepair"), "The configuration block of table " + serial +
                                                " was unusable (" + c.damage +
                                                ") and was restored from " + copy.string() + ".");
        EXPECT_EQ(Option("Q5TFlashBlock"), kept);
    }
}
