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

TEST(FlashInterruption, EveryRefusedWriteLeavesABlockThatTheNextLoadReports) {
    std::vector<float> white(36);
    int step = 1;
    for (;; ++step) {
        SCOPED_TRACE("flash write " + std::to_string(step));
        Fresh();
        float x = NAN, y = NAN;
        ASSERT_EQ(Q5_GetPosition(&x, &y), 0) << Q5_GetOption("LastError");
        q5sim_tile_spectrum(white.data());
        for (float& v : white)
            v *= 0.98f;
        q5sim_firmware_fail_flash_write(0, step, 6);
        const int code = Q5_SynchronizeWhitebases(white.data());
        const int received =
            q5sim_firmware_commands_received(0, "u9") + q5sim_firmware_commands_received(0, "u1");
        if (code == 0) {
            // The sequence has fewer writes than `step`: every one of them was tried.
            EXPECT_GT(step, 1);
            EXPECT_LT(received, step + 8);
            break;
        }
        EXPECT_EQ(code, 9);
        EXPECT_NE(std::string(Q5_GetOption("LastError")).find("(6)."), std::string::npos)
            << Q5_GetOption("LastError");

        // A new opening loads the block again: the damage is reported, not used.
        q5sim_firmware_clear_faults(0);
        Q5_SetOption("Reset", "All");
        const int reopen = Q5_GetPosition(&x, &y);
        const std::string error = Q5_GetOption("LastError");
        EXPECT_NE(reopen, 0);
        EXPECT_TRUE(ReportsDamagedBlock(error)) << error;
        ASSERT_LT(step, 64) << "the write sequence never ends";
    }
    Fresh();
}

} // namespace
