// A white-base synchronisation interrupted at every flash write of its sequence: the
// damaged block is never used silently. The next opening of the table reports it.
#include "q5sim.h"
#include "q5table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace {

void Fresh() {
    Q5_SetOption("Q5TUseableWithoutQ5", "no");
    Q5_SetOption("Reset", "All");
    q5sim_reset();
}

// The reports of a damaged block: the controller's block status, the block's own checksum,
// or the controller refusing to initialise without its configuration.
bool ReportsDamagedBlock(const std::string& error) {
    return error == "Invalid configuration data (No config block.).\nFirmwareException\n" ||
           error.rfind("Checksum error in flash.", 0) == 0 ||
           error == "Device initialization failed : No configuration data available. (8).";
}

std::vector<float> WhiteOf(float factor) {
    std::vector<float> white(36);
    q5sim_tile_spectrum(white.data());
    for (float& v : white)
        v *= factor;
    return white;
}

// A white base as the library prints a float list.
std::string Printed(const std::vector<float>& values) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    for (float v : values)
        out << double(v) << ' ';
    return out.str();
}

// The white base stored in the table's block, as the library reads it.
std::string StoredWhite() {
    return Q5_GetOption("Q5TFlash_3000");
}

TEST(FlashInterruption, EveryRefusedWriteIsReportedAndALaterSynchronisationRestoresTheBlock) {
    std::vector<std::string> synchronised;
    for (int step = 1;; ++step) {
        SCOPED_TRACE("flash write " + std::to_string(step));
        Fresh();
        float x = NAN, y = NAN;
        ASSERT_EQ(Q5_GetPosition(&x, &y), 0) << Q5_GetOption("LastError");
        std::vector<float> white = WhiteOf(0.98f);
        q5sim_firmware_fail_flash_write(0, step, 6);
        const int code = Q5_SynchronizeWhitebases(white.data());
        if (code == 0) {
            // The sequence has fewer writes than `step`: every one of them was refused once.
            ASSERT_GT(step, 1);
            break;
        }
        EXPECT_EQ(code, 9);
        EXPECT_NE(std::string(Q5_GetOption("LastError")).find("(6)."), std::string::npos)
            << Q5_GetOption("LastError");
        q5sim_firmware_clear_faults(0);

        // The next load reports the damage instead of using the block.
        EXPECT_EQ(StoredWhite(), "");
        EXPECT_TRUE(ReportsDamagedBlock(Q5_GetOption("LastError"))) << Q5_GetOption("LastError");

        // A later synchronisation writes a whole block again, which a new opening loads.
        white = WhiteOf(0.97f);
        ASSERT_EQ(Q5_SynchronizeWhitebases(white.data()), 0) << Q5_GetOption("LastError");
        Q5_SetOption("Reset", "All");
        ASSERT_EQ(Q5_GetPosition(&x, &y), 0) << Q5_GetOption("LastError");
        const std::string stored = StoredWhite();
        EXPECT_EQ(Q5_GetOption("LastError"), std::string("no error"));
        synchronised.push_back(stored);
        ASSERT_LT(step, 64) << "the write sequence never ends";
    }
    // Every restored block holds the second white base, whichever write was refused.
    ASSERT_FALSE(synchronised.empty());
    for (const std::string& stored : synchronised)
        EXPECT_EQ(stored, synchronised.front());
    Fresh();
}

// Each command of the write sequence answered with an error: the reset, the unlock, the
// sector preparation and erase, the copy into flash, the lock. Before the erase the stored
// block is still whole and loads as it was; after it, the load reports the damage, unless
// the block was programmed whole. Either way a later synchronisation stores a whole block.
TEST(FlashInterruption, EveryRefusedCommandOfTheSequenceLeavesAWholeBlockOrAReport) {
    for (const char* letters : {"r", "uA", "u0", "u2", "u1", "uB"}) {
        SCOPED_TRACE(letters);
        Fresh();
        float x = NAN, y = NAN;
        ASSERT_EQ(Q5_GetPosition(&x, &y), 0) << Q5_GetOption("LastError");
        const std::string before = StoredWhite();
        ASSERT_NE(before, "");
        std::vector<float> white = WhiteOf(0.98f);
        q5sim_firmware_force_error(0, letters, 6);
        EXPECT_NE(Q5_SynchronizeWhitebases(white.data()), 0);
        EXPECT_EQ(q5sim_firmware_clear_faults(0), 0);

        const std::string after = StoredWhite();
        const std::string error = Q5_GetOption("LastError");
        // A lock refused after the block was programmed leaves the new block whole.
        if (after.empty())
            EXPECT_TRUE(ReportsDamagedBlock(error)) << error;
        else
            EXPECT_TRUE(after == before || after == Printed(white))
                << "a half-written block was used: " << after;

        white = WhiteOf(0.97f);
        ASSERT_EQ(Q5_SynchronizeWhitebases(white.data()), 0) << Q5_GetOption("LastError");
        const std::string restored = StoredWhite();
        EXPECT_NE(restored, before);
        Q5_SetOption("Reset", "All");
        ASSERT_EQ(Q5_GetPosition(&x, &y), 0) << Q5_GetOption("LastError");
        EXPECT_EQ(StoredWhite(), restored);
    }
    Fresh();
}

} // namespace
