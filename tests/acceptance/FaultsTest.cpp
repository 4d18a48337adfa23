// SPDX-License-Identifier: MIT
// Faults of the link, the controller and the instrument at each stage, as a host sees them.
#include "Scenario.h"

#include <algorithm>
#include <map>

using Faults = Scenario;

namespace {

// Failures outside the library's named classes carry their class on a second line.
std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

} // namespace

TEST_F(Faults, NoTableToOpen) {
    ASSERT_EQ(q5sim_converter_unplug(0, 1), 0);
    EXPECT_EQ(Q5_IsTableConnected(), 2);
    EXPECT_EQ(Q5_SetPosition(20.0f, 20.0f), 9);
    EXPECT_EQ(FirstLine(LastError()), "Unable to open device");
    EXPECT_NE(LastError().find("CommunicationException"), std::string::npos);
    // Plugged in, the next call opens it.
    ASSERT_EQ(q5sim_converter_unplug(0, 0), 0);
    EXPECT_EQ(Q5_IsTableConnected(), 0) << LastError();
}

TEST_F(Faults, ControllerFaultsWhileOpening) {
    struct Case {
        const char* what;
        void (*inject)();
        int code;
        const char* text;
    };
    const Case cases[] = {
        {"controller always busy", [] { q5sim_firmware_busy(0, 1000); }, 1, "Device busy."},
        {"answers lost", [] { q5sim_firmware_lose_answers(0, 1000); }, 1, "Read timeout."},
        {"commands refused", [] { q5sim_firmware_reject(0, 1000); }, 2, "Invalid command (NAK)."},
        {"answers garbled", [] { q5sim_firmware_corrupt_checksums(0, 1000); }, 1,
         "Checksum not valid."},
        {"no configuration block", [] { q5sim_firmware_remove_config_block(0); }, 1,
         "Device initialization failed : No configuration data available. (8)."},
        {"white base never synchronised", [] { q5sim_firmware_clear_white_base(0); }, 103,
         "White data contains zero values."},
    };
    for (const Case& c : cases) {
        ResetAll();
        c.inject();
        EXPECT_EQ(Q5_SetPosition(20.0f, 20.0f), c.code) << c.what;
        EXPECT_EQ(FirstLine(LastError()), c.text) << c.what;
        EXPECT_EQ(Q5_IsTableConnected(), 2) << c.what;
        q5sim_firmware_clear_faults(0);
    }
}

TEST_F(Faults, TableWithoutWhiteBaseServesAHostWithoutInstrument) {
    ASSERT_EQ(q5sim_firmware_clear_white_base(0), 0);
    ASSERT_EQ(Q5_SetOption("Q5TUseableWithoutQ5", "yes"), 0);
    EXPECT_EQ(Q5_SetPosition(20.0f, 20.0f), 0) << LastError();
    EXPECT_EQ(Head(), std::make_pair(20.0, 20.0));
}

TEST_F(Faults, FailedInitialisationGetsOneRestart) {
    ASSERT_EQ(q5sim_firmware_force_error(0, "i0", 6), 0);
    EXPECT_EQ(Q5_IsTableConnected(), 0) << LastError();
    EXPECT_EQ(q5sim_firmware_commands_received(0, "r"), 1);
    EXPECT_EQ(q5sim_firmware_commands_received(0, "i0"), 2);
    EXPECT_EQ(q5sim_firmware_mode(0), 2);
}

TEST_F(Faults, MoveFaultsCarryTheControllersReason) {
    ASSERT_EQ(Q5_IsTableConnected(), 0) << LastError();
    struct Case {
        int error;
        int code;
        const char* text;
    };
    const Case cases[] = {{3, 101, "Maximum accuracy exceeded."},
                          {4, 101, "Current limit reached."},
                          {1, 102, "Position out of range."}};
    for (const Case& c : cases) {
        // The move fails, and so does its retry: the second failure is reported.
        ASSERT_EQ(q5sim_firmware_force_error(0, "m0", c.error), 0);
        ASSERT_EQ(q5sim_firmware_force_error(0, "m0", c.error), 0);
        const int moves = q5sim_firmware_commands_received(0, "m0");
        EXPECT_EQ(Q5_SetPosition(30.0f, 30.0f), c.code) << c.error;
        EXPECT_EQ(LastError(), c.text) << c.error;
        EXPECT_EQ(q5sim_firmware_commands_received(0, "m0"), moves + 2) << c.error;
        ASSERT_EQ(Q5_GoToHomePosition(), 0);
    }
    // One failure is no failure: the retry moves the head.
    ASSERT_EQ(q5sim_firmware_force_error(0, "m0", 4), 0);
    const int moves = q5sim_firmware_commands_received(0, "m0");
    EXPECT_EQ(Q5_SetPosition(30.0f, 30.0f), 0) << LastError();
    EXPECT_EQ(q5sim_firmware_commands_received(0, "m0"), moves + 2);
    EXPECT_EQ(Head(), std::make_pair(30.0, 30.0));
}

TEST_F(Faults, LinkLostMidSessionAndTheTableOpenedAgain) {
    ASSERT_EQ(Q5_IsTableConnected(), 0) << LastError();
    ASSERT_EQ(q5sim_converter_unplug(0, 1), 0);
    EXPECT_EQ(Q5_SetPosition(20.0f, 20.0f), 9);
    EXPECT_EQ(FirstLine(LastError()).rfind("Error in UsbIo function: ", 0), 0u) << LastError();
    ASSERT_EQ(q5sim_converter_unplug(0, 0), 0);
    // The open link belongs to the converter that went away; choosing the table again
    // opens it anew.
    ASSERT_EQ(Q5_SetOption("Q5TDeviceType", "Q5TOstrelTable1"), 0) << LastError();
    EXPECT_EQ(Q5_SetPosition(20.0f, 20.0f), 0) << LastError();
    EXPECT_EQ(Head(), std::make_pair(20.0, 20.0));
}

TEST_F(Faults, FailedFlashWriteWhileSynchronisingIsReportedAndTheOldBlockPutBack) {
    ASSERT_EQ(Q5_IsTableConnected(), 0) << LastError();
    const std::string before = Option("Q5TFlash_3000");
    ASSERT_EQ(q5sim_firmware_fail_flash_write(0, 1, 9), 0);
    std::vector<float> white(36, 0.8f);
    EXPECT_EQ(Q5_SynchronizeWhitebases(white.data()), 9);
    EXPECT_EQ(FirstLine(LastError()), "Can't write to ram: FLASH address boundary (9).");
    // The block was erased before the write failed; reopening the table put it back from
    // the copy the library kept on the host, and says so.
    EXPECT_EQ(
        Option("Q5TFlashRepair"),
        "The configuration block of table " + Option("Q5TSerialNumber") +
            " was unusable (Invalid configuration data (No config block.).) and was "
            "restored from " +
            (stateFolder_.Path() / ("table-" + Option("Q5TSerialNumber") + ".block")).string() +
            ".");
    EXPECT_EQ(Option("Q5TFlash_3000"), before);
    EXPECT_EQ(Q5_SetPosition(20.0f, 20.0f), 0) << LastError();
    ASSERT_EQ(Q5_SetOption("Reset", "All"), 0);
    EXPECT_EQ(Q5_SetPosition(30.0f, 30.0f), 0) << LastError();
    EXPECT_EQ(Option("Q5TFlash_3000"), before);
}

TEST_F(Faults, BlockGoneWithoutACopyOnTheHostIsReportedNotInvented) {
    // Another host wrote the table, or this one lost its state folder: nothing to repair
    // from, so the opening reports the controller's reason as before.
    ASSERT_EQ(q5sim_firmware_remove_config_block(0), 0);
    EXPECT_EQ(Q5_SetPosition(20.0f, 20.0f), 1);
    EXPECT_EQ(FirstLine(LastError()),
              "Device initialization failed : No configuration data available. (8).");
    EXPECT_EQ(Option("Q5TFlashRepair"), "");
}

TEST_F(Faults, FailingCountedScanLeavesNoSamplesAndTheHeadFree) {
    ASSERT_EQ(Q5_Calibrate(), 0) << LastError();
    ASSERT_EQ(Q5_TriggerMeasurement(), 0);
    ASSERT_EQ(Q5_GetNumberOfAvailableSamples(), 1);
    double sx, sy, ex, ey;
    ASSERT_EQ(q5sim_chart_row_scan_line(0, 0, &sx, &sy, &ex, &ey), 0);
    q5sim_instruments_fail_next("Q5_TriggerCountedScan", 42);
    EXPECT_EQ(Q5_Scan(float(sx), float(sy), float(ex), float(ey)), 42);
    EXPECT_NE(LastError().find("Q5_TriggerCountedScan"), std::string::npos) << LastError();
    EXPECT_EQ(Q5_GetNumberOfAvailableSamples(), 0);
    EXPECT_EQ(Option("Q5THoldPosition"), "no");
    // The positions handed over for the scan that failed: a multiple of ten of them,
    // rising along the ramp to the length of the move, then running back once the head
    // would have stopped.
    std::vector<unsigned short> positions(4096);
    const int count = q5sim_instruments_pending_positions(1, positions.data(), 4096);
    ASSERT_GE(count, 10);
    EXPECT_EQ(count % 10, 0);
    positions.resize(size_t(count));
    const auto top = std::max_element(positions.begin(), positions.end());
    EXPECT_EQ(positions.front(), 0);
    EXPECT_TRUE(std::is_sorted(positions.begin(), top + 1));
    EXPECT_NEAR(*top, (ex - sx) * 10.0, 3.0);
    EXPECT_LT(positions.back(), *top);
    // The head finished its move and stands at the end of the row.
    EXPECT_NEAR(Head().first, float(ex), 1e-4);
    EXPECT_NEAR(Head().second, float(ey), 1e-4);
    EXPECT_EQ(q5sim_firmware_mode(0), 2);
    // The table is fine for the next scan.
    EXPECT_EQ(Q5_Scan(float(sx), float(sy), float(ex), float(ey)), 0) << LastError();
    EXPECT_EQ(Q5_GetNumberOfAvailableSamples(), q5sim_chart_columns(0));
}

TEST_F(Faults, InstrumentWithoutIntegrationTimeCannotScan) {
    ASSERT_EQ(Q5_Calibrate(), 0) << LastError();
    ASSERT_EQ(q5sim_instruments_set_integration_time(1, 0.0), 0);
    double sx, sy, ex, ey;
    ASSERT_EQ(q5sim_chart_row_scan_line(0, 0, &sx, &sy, &ex, &ey), 0);
    EXPECT_EQ(Q5_Scan(float(sx), float(sy), float(ex), float(ey)), 9);
    EXPECT_EQ(FirstLine(LastError()), "Integration time in q5 is 0.");
    EXPECT_EQ(Option("Q5THoldPosition"), "no");
    EXPECT_NEAR(Head().first, float(ex), 1e-4);
}

TEST_F(Faults, TableLeftClosedByAFailedReopeningOpensAgainAtTheNextCall) {
    ASSERT_EQ(Q5_IsTableConnected(), 0) << LastError();
    // Synchronising reopens the table whatever happened; with the converter gone the
    // reopening fails too, and the table is left closed rather than half open.
    ASSERT_EQ(q5sim_converter_unplug(0, 1), 0);
    std::vector<float> white(36, 0.8f);
    EXPECT_EQ(Q5_SynchronizeWhitebases(white.data()), 9);
    EXPECT_EQ(Q5_SynchronizeWhitebases(white.data()), 9);
    EXPECT_EQ(FirstLine(LastError()), "Unable to open device");
    ASSERT_EQ(q5sim_converter_unplug(0, 0), 0);
    // Plugged in again, the next call opens it from the start, with no new selection.
    EXPECT_EQ(Q5_IsTableConnected(), 0) << LastError();
    EXPECT_EQ(Q5_SetPosition(20.0f, 20.0f), 0) << LastError();
    EXPECT_EQ(Head(), std::make_pair(20.0, 20.0));
    EXPECT_EQ(Q5_SynchronizeWhitebases(white.data()), 0) << LastError();
}

TEST_F(Faults, AFailedOpeningReadsTheBlockOnlyForARepairOfIt) {
    const char* const letters[] = {"a0", "i0", "r", "k2", "u8", "k3", "uA", "u2", "u9", "u1"};
    const auto sent = [&] {
        std::map<std::string, int> counts;
        for (const char* l : letters)
            counts[l] = q5sim_firmware_commands_received(0, l);
        return counts;
    };
    const struct {
        const char* what;
        void (*inject)();
        std::map<std::string, int> opening;
    } cases[] = {
        // A busy controller is not asked again: the opening ends at its answer.
        {"the first memory read answered Busy",
         [] {
             q5sim_firmware_target(0, "u8");
             q5sim_firmware_busy(0, 1);
         },
         {{"a0", 1}, {"i0", 1}, {"k2", 1}, {"u8", 1}}},
        {"the initialisation failing for another reason",
         [] {
             q5sim_firmware_force_error(0, "i0", 5);
             q5sim_firmware_force_error(0, "i0", 5);
         },
         {{"a0", 2}, {"i0", 2}, {"r", 1}}},
    };
    for (const bool copy : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (copy ? ", a copy on the host" : ", no copy"));
            ResetAll();
            if (copy) {
                std::vector<float> white(36, 0.85f);
                ASSERT_EQ(Q5_SynchronizeWhitebases(white.data()), 0) << LastError();
                ASSERT_EQ(Q5_SetOption("Reset", "All"), 0);
                q5sim_reset();
            }
            c.inject();
            const auto before = sent();
            EXPECT_EQ(Q5_IsTableConnected(), 2);
            const auto after = sent();
            std::map<std::string, int> opening;
            for (const char* l : letters)
                opening[l] = after.at(l) - before.at(l);
            std::map<std::string, int> expected;
            for (const char* l : letters)
                expected[l] = c.opening.count(l) ? c.opening.at(l) : 0;
            EXPECT_EQ(opening, expected);
            EXPECT_EQ(Option("Q5TFlashRepair"), "");
            q5sim_firmware_clear_faults(0);
        }
    }
}
