// SPDX-License-Identifier: MIT
// The instruments of the instrument SDK as the table sees them: the search, placement,
// the white correction per mode, device messages.
#include "Scenario.h"

#include <cstdlib>
#include <sstream>

using Instruments = Scenario;

TEST_F(Instruments, SearchFindsTheInstrumentInTheHeadAmongSeveral) {
    for (int inHead : {0, 3, 5}) {
        ResetAll();
        q5sim_instruments_reset(6);
        ASSERT_EQ(q5sim_set_instrument_in_head(0, inHead), 0);
        ASSERT_EQ(Q5_IsTableConnected(), 0) << inHead << ": " << LastError();
        EXPECT_EQ(Option("DeviceType"), "Ostrel" + std::to_string(inHead));
        EXPECT_EQ(Option("Q5TQ5SerialNumber"), q5sim_instruments_serial_number(inHead));
        // One current test per instrument tried; the current sense is left off at the end.
        EXPECT_EQ(q5sim_firmware_commands_received(0, "c1"), inHead + 1);
        EXPECT_EQ(q5sim_firmware_commands_received(0, "c0"), inHead + 2);
    }
}

TEST_F(Instruments, SearchEndsWhereTheInstrumentSdkHasNoMoreInstruments) {
    q5sim_instruments_reset(3);
    ASSERT_EQ(q5sim_set_instrument_in_head(0, -1), 0);
    ASSERT_EQ(Q5_SetOption("DeviceType", "Ostrel2"), 0);
    q5sim_instruments_clear_calls();
    EXPECT_EQ(Q5_IsTableConnected(), 100);
    EXPECT_EQ(LastError(), "No q5 device connected to table");
    // Once for the selection, once for each of the three, once for the index that answers
    // 2: none of the 124 indices after it.
    EXPECT_EQ(q5sim_instruments_calls("Q5_IsConnected"), 5);
    EXPECT_EQ(Option("DeviceType"), "Ostrel2");
}

TEST_F(Instruments, NoSearchWhenTheSelectedInstrumentIsAbsent) {
    ASSERT_EQ(q5sim_instruments_set_connected(0, 0), 0);
    q5sim_instruments_clear_calls();
    EXPECT_EQ(Q5_IsTableConnected(), 100);
    EXPECT_EQ(q5sim_instruments_calls("Q5_IsConnected"), 1);
    EXPECT_EQ(Option("DeviceType"), "Ostrel0");
}

TEST_F(Instruments, PlacementCheckAgainstTheTimeRecordedOnThisTable) {
    // The first calibration records the instrument's time when seated well.
    ASSERT_EQ(Q5_Calibrate(), 0) << LastError();
    const std::string serial = Option("Q5TQ5SerialNumber");
    const float recorded = std::strtof(Option("Q5TFlash_3003").c_str(), nullptr);
    ASSERT_GT(recorded, 0.0f);
    struct Case {
        double placement; // how much longer the instrument integrates in the head
        int code;
        bool rerecorded;
    };
    const Case cases[] = {
        {1.05, 0, false}, // within ten per cent: passes, nothing written
        {1.14, 0, true},  // below the tolerance of 1.15 but more than ten per cent off
        {1.20, 0, false}, // within ten per cent of the time recorded at 1.14
        {1.35, 3, false}, // beyond 1.15 times that time
    };
    float reference = recorded;
    for (const Case& c : cases) {
        ASSERT_EQ(q5sim_instruments_set_placement_factor(1, c.placement), 0);
        const int code = Q5_Calibrate();
        const std::string error = LastError();
        EXPECT_EQ(code, c.code) << c.placement << ": " << error;
        EXPECT_EQ(error, c.code ? "Ostrel not placed properly." : "no error") << c.placement;
        const float time = std::strtof(Option("Q5TFlash_3003").c_str(), nullptr);
        if (c.rerecorded)
            reference = float(recorded * c.placement);
        EXPECT_NEAR(time, reference, 1e-6) << c.placement;
        EXPECT_EQ(Option("Q5TFlash_3002"), serial);
    }
    // Another instrument on the same table is recorded afresh, whatever its time.
    ResetAll();
    ASSERT_EQ(Q5_Calibrate(), 0);
    ASSERT_EQ(q5sim_set_instrument_in_head(0, 0), 0);
    ASSERT_EQ(q5sim_instruments_set_placement_factor(0, 1.5), 0);
    ASSERT_EQ(Q5_SetOption("Q5TDeviceType", "Q5TOstrelTable1"), 0) << LastError();
    EXPECT_EQ(Q5_Calibrate(), 0) << LastError();
    EXPECT_EQ(Option("Q5TFlash_3002"), q5sim_instruments_serial_number(0));
}

TEST_F(Instruments, PlacementCheckOffLetsABadlySeatedInstrumentCalibrate) {
    ASSERT_EQ(Q5_Calibrate(), 0) << LastError();
    ASSERT_EQ(q5sim_instruments_set_placement_factor(1, 2.0), 0);
    EXPECT_EQ(Q5_Calibrate(), 3);
    ASSERT_EQ(Q5_SetOption("5040", "0"), 0);
    EXPECT_EQ(Q5_Calibrate(), 0) << LastError();
}

TEST_F(Instruments, EveryReflectanceModeGetsTheTablesWhiteCorrection) {
    struct Case {
        const char* modes;
        bool single, scanning;
    };
    const Case cases[] = {
        {"SingleReflectance,ScanningReflectance", true, true},
        {"SingleReflectance", true, false},
        {"Transmission,SingleReflectance", true, false},
    };
    for (const Case& c : cases) {
        ResetAll();
        ASSERT_EQ(q5sim_instruments_set_modes(1, c.modes), 0);
        ASSERT_EQ(Q5_IsTableConnected(), 0) << c.modes << ": " << LastError();
        float tile[36];
        q5sim_tile_spectrum(tile);
        std::vector<float> reference(36);
        {
            std::istringstream in(Option("1100"));
            for (float& v : reference)
                in >> v;
        }
        for (const auto& [mode, expected] : {std::make_pair("SingleReflectance", c.single),
                                             std::make_pair("ScanningReflectance", c.scanning)}) {
            float correction[36];
            ASSERT_EQ(q5sim_instruments_get_correction(1, mode, correction), expected ? 1 : 0)
                << c.modes << " " << mode;
            if (!expected)
                continue;
            for (int i = 0; i < 36; ++i)
                EXPECT_FLOAT_EQ(correction[i], tile[i] / reference[i]) << mode << " " << i;
        }
    }
}

TEST_F(Instruments, WhiteCorrectionOptionRemovesAndRestoresIt) {
    ASSERT_EQ(Q5_IsTableConnected(), 0) << LastError();
    float correction[36];
    ASSERT_EQ(Q5_SetOption("Q5TEnableWhitebaseCorrection", "no"), 0) << LastError();
    EXPECT_EQ(q5sim_instruments_get_correction(1, q5sim_instruments_mode(1), correction), 0);
    ASSERT_EQ(Q5_SetOption("Q5TEnableWhitebaseCorrection", "yes"), 0) << LastError();
    EXPECT_EQ(q5sim_instruments_get_correction(1, q5sim_instruments_mode(1), correction), 1);
}

TEST_F(Instruments, BrokenWhiteReferenceIsRefusedBeforeTheInstrumentSdkSeesIt) {
    std::vector<float> reference(36, 0.9f);
    reference[11] = 0.0f;
    ASSERT_EQ(q5sim_instruments_set_white_reference(1, reference.data()), 0);
    EXPECT_EQ(Q5_Calibrate(), 10);
    EXPECT_EQ(LastError(), "Invalid Ostrel white reference (division by zero)");
    float correction[36];
    EXPECT_EQ(q5sim_instruments_get_correction(1, "SingleReflectance", correction), 0);
}

TEST_F(Instruments, DeviceMessageForTheTablesInstrumentReopensTheTable) {
    ASSERT_EQ(Q5_IsTableConnected(), 0) << LastError();
    const std::string first = q5sim_instruments_serial_number(1);
    ASSERT_EQ(Option("Q5TQ5SerialNumber"), first);
    // The head gets the other instrument; messages that do not concern the table's
    // instrument change nothing.
    ASSERT_EQ(q5sim_set_instrument_in_head(0, 0), 0);
    q5sim_instruments_send_device_message(2, first.c_str());
    q5sim_instruments_send_device_message(1, q5sim_instruments_serial_number(0));
    EXPECT_EQ(Option("Q5TQ5SerialNumber"), first);
    // The table's instrument went away: the next table call opens the table again and
    // finds the one now in the head.
    q5sim_instruments_send_device_message(1, first.c_str());
    EXPECT_EQ(Option("Q5TQ5SerialNumber"), q5sim_instruments_serial_number(0));
    EXPECT_EQ(Option("DeviceType"), "Ostrel0");
}

TEST_F(Instruments, AnotherTableSelectedAfterADeviceMessageStaysSelected) {
    ASSERT_EQ(q5sim_reset_tables(2), 0);
    ASSERT_EQ(q5sim_set_instrument_in_head(1, 0), 0);
    ASSERT_EQ(Q5_IsTableConnected(), 0) << LastError();
    // The first table's instrument goes away, and the host picks the second table: the
    // message was about the table closed, not about the one selected now.
    q5sim_instruments_send_device_message(1, q5sim_instruments_serial_number(1));
    ASSERT_EQ(Q5_SetOption("Q5TDeviceType", "Q5TOstrelTable2"), 0) << LastError();
    EXPECT_EQ(Option("Q5TDeviceType"), "Q5TOstrelTable2");
    EXPECT_EQ(Option("Q5TQ5SerialNumber"), q5sim_instruments_serial_number(0));
}

TEST_F(Instruments, HostsDeviceMessageHandlerStillHearsEveryMessage) {
    static std::vector<std::pair<int, std::string>> heard;
    heard.clear();
    Q5_RegisterDeviceMessageHandler([](int message, const char* text) {
        heard.emplace_back(message, text);
        return 7;
    });
    ASSERT_EQ(Q5_IsTableConnected(), 0) << LastError();
    EXPECT_EQ(q5sim_instruments_unplug(1), 7);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, 1);
    EXPECT_EQ(heard[0].second, q5sim_instruments_serial_number(1));
    // Renewed: the unplugged instrument is no longer found.
    EXPECT_EQ(Q5_IsTableConnected(), 100);
    Q5_RegisterDeviceMessageHandler(nullptr);
}
