// A white-base synchronisation interrupted at every flash write of its sequence: the
// damaged block is never used silently. The next opening of the table reports it.
#include "q5sim.h"
#include "q5table.h"

#include <gtest/gtest.h>

#include <cmath>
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

} // namespace
