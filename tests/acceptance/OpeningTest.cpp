// SPDX-License-Identifier: MIT
// Opening the table, finding the instrument in its head, choosing the table.
#include "Scenario.h"

#include <cstdlib>

using Opening = Scenario;

TEST_F(Opening, FirstTableCallOpensTheTableAndSelectsTheInstrumentInItsHead) {
    EXPECT_EQ(q5sim_converter_line_ready(0), 0);
    EXPECT_EQ(q5sim_firmware_mode(0), 0);
    ASSERT_EQ(Q5_IsTableConnected(), 0) << LastError();
    EXPECT_EQ(q5sim_converter_line_ready(0), 1);
    EXPECT_EQ(q5sim_firmware_mode(0), 2);
    EXPECT_EQ(q5sim_firmware_commands_received(0, "i0"), 1);
    // "Ostrel1" sits in the head: the search left it selected.
    EXPECT_EQ(Option("DeviceType"), "Ostrel1");
    const std::string serial = Option("SerialNumber");
    EXPECT_FALSE(serial.empty());
    EXPECT_EQ(Option("Q5TQ5SerialNumber"), serial);
    // The table left its start-up mode: it moves now, and nothing holds the motors.
    EXPECT_EQ(Option("Q5THoldPosition"), "no");
    ASSERT_EQ(Q5_SetPosition(20.0f, 10.0f), 0) << LastError();
    EXPECT_NEAR(Head().first, 20.0, 1e-9);
    EXPECT_NEAR(Head().second, 10.0, 1e-9);
    // A table that is ready already is not initialised again when it is reopened.
    ASSERT_EQ(Q5_SetOption("Reset", "All"), 0);
    ASSERT_EQ(Q5_IsTableConnected(), 0) << LastError();
    EXPECT_EQ(q5sim_firmware_commands_received(0, "i0"), 1);
    EXPECT_NEAR(Head().first, 20.0, 1e-9);
}

TEST_F(Opening, InstrumentIsFoundWhereverItSitsInTheBank) {
    for (int inHead : {0, 1}) {
        ResetAll();
        ASSERT_EQ(q5sim_set_instrument_in_head(0, inHead), 0);
        ASSERT_EQ(Q5_IsTableConnected(), 0) << inHead << ": " << LastError();
        EXPECT_EQ(Option("DeviceType"), "Ostrel" + std::to_string(inHead));
        EXPECT_EQ(Option("Q5TQ5SerialNumber"), Option("SerialNumber"));
    }
}

TEST_F(Opening, NoInstrumentInTheHeadLeavesTheHostsSelectionAlone) {
    ASSERT_EQ(q5sim_set_instrument_in_head(0, -1), 0);
    ASSERT_EQ(Q5_SetOption("DeviceType", "Ostrel0"), 0);
    EXPECT_EQ(Q5_IsTableConnected(), 100);
    EXPECT_EQ(LastError(), "No q5 device connected to table");
    EXPECT_EQ(Option("DeviceType"), "Ostrel0");
    EXPECT_EQ(Option("Q5TQ5SerialNumber"), "");
    // Still nothing there on the next try, and still no change.
    EXPECT_EQ(Q5_IsTableConnected(), 100);
    EXPECT_EQ(Option("DeviceType"), "Ostrel0");
}

TEST_F(Opening, UsableWithoutInstrumentNeverTouchesTheSelection) {
    ASSERT_EQ(q5sim_set_instrument_in_head(0, -1), 0);
    ASSERT_EQ(Q5_SetOption("DeviceType", "Ostrel0"), 0);
    ASSERT_EQ(Q5_SetOption("Q5TUseableWithoutQ5", "yes"), 0);
    EXPECT_EQ(Option("Q5TUseableWithoutQ5"), "yes");
    EXPECT_EQ(Q5_IsTableConnected(), 0) << LastError();
    EXPECT_EQ(Option("DeviceType"), "Ostrel0");
    EXPECT_EQ(Option("Q5TQ5SerialNumber"), "");
    ASSERT_EQ(Q5_SetPosition(5.0f, 5.0f), 0) << LastError();
    EXPECT_NEAR(Head().first, 5.0, 1e-9);
    // A calibration of an instrument that is not on the table is the instrument's own: the
    // head stays where it is.
    EXPECT_EQ(Q5_Calibrate(), 0) << LastError();
    EXPECT_NEAR(Head().first, 5.0, 1e-9);
    EXPECT_NEAR(Head().second, 5.0, 1e-9);
}

TEST_F(Opening, DeviceTypeOptionSelectsTheSecondTable) {
    ASSERT_EQ(q5sim_reset_tables(2), 0);
    ASSERT_EQ(q5sim_set_instrument_in_head(1, 0), 0);
    ASSERT_EQ(Q5_SetOption("Q5TDeviceType", "Q5TOstrelTable2"), 0) << LastError();
    EXPECT_EQ(Option("Q5TDeviceType"), "Q5TOstrelTable2");
    EXPECT_EQ(Option("DeviceType"), "Ostrel0");
    ASSERT_EQ(Q5_SetPosition(30.0f, 40.0f), 0) << LastError();
    EXPECT_NEAR(Head(1).first, 30.0, 1e-9);
    EXPECT_NEAR(Head(1).second, 40.0, 1e-9);
    EXPECT_EQ(Head(0), Home());

    for (const char* bad : {"Q5TOstrelTable0", "Q5TOstrelTable128"}) {
        EXPECT_EQ(Q5_SetOption("Q5TDeviceType", bad), 10) << bad;
        EXPECT_EQ(LastError(), "Invalid device ID") << bad;
    }
    EXPECT_EQ(Q5_SetOption("Q5TDeviceType", "OstrelTable1"), 10);
    EXPECT_EQ(LastError(), "Invalid device ID-string");
    EXPECT_EQ(Option("Q5TDeviceType"), "Q5TOstrelTable2");
}

TEST_F(Opening, TableThatDoesNotExistCannotBeSelected) {
    EXPECT_NE(Q5_SetOption("Q5TDeviceType", "Q5TOstrelTable2"), 0);
    EXPECT_FALSE(LastError().empty());
    EXPECT_NE(LastError(), "no error");
}

namespace {

// Samples no measurement on the table could produce, stored as the host's own.
std::vector<std::vector<float>> StoreSamples(float base, int count) {
    std::vector<std::vector<float>> samples;
    for (int k = 0; k < count; ++k) {
        samples.emplace_back(36);
        for (int i = 0; i < 36; ++i)
            samples.back()[size_t(i)] = base + 0.01f * float(k) + 0.001f * float(i);
    }
    std::vector<float*> pointers;
    for (auto& s : samples)
        pointers.push_back(s.data());
    OstrelSamplesRecord record{pointers.data(), count};
    EXPECT_EQ(Q5_Private(OSTREL_PRIVATE_SAMPLES, &record), 0);
    return samples;
}

} // namespace

TEST_F(Opening, SearchPutsBackTheSamplesOfEveryInstrumentItTries) {
    std::vector<std::vector<std::vector<float>>> stored;
    for (const char* device : {"Ostrel0", "Ostrel1"}) {
        ASSERT_EQ(Q5_SetOption("DeviceType", device), 0);
        stored.push_back(StoreSamples(device[6] == '0' ? 0.3f : 0.6f, 3));
    }
    ASSERT_EQ(Q5_SetOption("DeviceType", "Ostrel0"), 0);
    ASSERT_EQ(Q5_IsTableConnected(), 0) << LastError();
    EXPECT_EQ(Option("DeviceType"), "Ostrel1");
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(Q5_SetOption("DeviceType", i == 0 ? "Ostrel0" : "Ostrel1"), 0);
        ASSERT_EQ(Q5_GetNumberOfAvailableSamples(), 3) << i;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(Spectrum(k), stored[size_t(i)][size_t(k)]) << i << " sample " << k;
    }
}

TEST_F(Opening, ReopeningTheTableKeepsTheHostsSamples) {
    ASSERT_EQ(Q5_Calibrate(), 0) << LastError();
    const auto stored = StoreSamples(0.45f, 2);
    ASSERT_EQ(Q5_SetOption("Q5TDeviceType", "Q5TOstrelTable1"), 0) << LastError();
    EXPECT_EQ(Option("DeviceType"), "Ostrel1");
    ASSERT_EQ(Q5_GetNumberOfAvailableSamples(), 2);
    EXPECT_EQ(Spectrum(0), stored[0]);
    EXPECT_EQ(Spectrum(1), stored[1]);
}

TEST_F(Opening, HostThatExitsWithTheTableOpenEndsCleanly) {
    // The library closes the table from its static destructors, after the host's main.
    EXPECT_EXIT(
        {
            Q5_SetPosition(20.0f, 20.0f);
            std::exit(Q5_IsTableConnected());
        },
        ::testing::ExitedWithCode(0), "");
}
