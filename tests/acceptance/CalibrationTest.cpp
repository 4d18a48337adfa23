// SPDX-License-Identifier: MIT
// Calibration on the white tile: placement and dirt checks, the white correction, and the
// white bases.
#include "Scenario.h"

#include <cstdlib>
#include <sstream>

using Calibration = Scenario;

namespace {

std::vector<float> Floats(const std::string& text) {
    std::istringstream in(text);
    std::vector<float> values;
    for (float v; in >> v;)
        values.push_back(v);
    return values;
}

} // namespace

TEST_F(Calibration, FirstCalibrationOfAnInstrumentRecordsItsTimeInFlash) {
    ASSERT_EQ(Q5_IsTableConnected(), 0) << LastError();
    EXPECT_EQ(Option("Q5TFlash_3002"), "-1");
    ASSERT_EQ(Q5_Calibrate(), 0) << LastError();
    EXPECT_EQ(Option("Q5TFlash_3002"), Option("SerialNumber"));
    ASSERT_EQ(Q5_SetOption("MeasurementMode", "ScanningReflectance"), 0);
    const float time = std::strtof(Option("IntegrationTime").c_str(), nullptr);
    EXPECT_GT(time, 0.0f);
    EXPECT_FLOAT_EQ(std::strtof(Option("Q5TFlash_3003").c_str(), nullptr), time);
    // The record survives the library and the table being reopened.
    ASSERT_EQ(Q5_SetOption("Reset", "All"), 0);
    EXPECT_EQ(Option("Q5TFlash_3002"), Option("Q5TQ5SerialNumber"));
    // A second calibration of the same, well placed instrument passes and leaves it.
    ASSERT_EQ(Q5_Calibrate(), 0) << LastError();
    EXPECT_EQ(Option("Q5TFlash_3002"), Option("Q5TQ5SerialNumber"));
    // The tile check found the clean tile clean, and the head is back home, free.
    EXPECT_LE(std::strtod(Option("5045").c_str(), nullptr), 0.2);
    EXPECT_EQ(Head(), Home());
    EXPECT_EQ(Option("Q5THoldPosition"), "no");
}

// The library reads the instrument SDK's numbers as a stream reads them: a serial number
// with a suffix is recorded by its number, as the flash's long holds it.
TEST_F(Calibration, AnInstrumentSerialWithASuffixIsRecordedByItsNumber) {
    ASSERT_EQ(q5sim_instruments_set_serial_number(q5sim_instrument_in_head(0), "72002-B"), 0);
    ASSERT_EQ(Q5_Calibrate(), 0) << LastError();
    EXPECT_EQ(Option("Q5TFlash_3002"), "72002");
}

TEST_F(Calibration, DirtyTileFailsAndLeavesTheHeadWhereItStarted) {
    ASSERT_EQ(q5sim_set_tile_dirt(0, 0.05), 0);
    EXPECT_EQ(Q5_Calibrate(), 3);
    EXPECT_EQ(LastError(), "White base is dirty.");
    EXPECT_EQ(Head(), Home());
    EXPECT_EQ(Option("Q5THoldPosition"), "no");
    EXPECT_GT(std::strtod(Option("5045").c_str(), nullptr), 0.2);
    // With the check off, the same tile passes; raising the threshold does too.
    ASSERT_EQ(Q5_SetOption("5042", "0"), 0);
    EXPECT_EQ(Q5_Calibrate(), 0) << LastError();
    ASSERT_EQ(Q5_SetOption("5042", "1"), 0);
    ASSERT_EQ(Q5_SetOption("5044", "50.0"), 0);
    EXPECT_EQ(Q5_Calibrate(), 0) << LastError();
}

TEST_F(Calibration, DirtCheckStartsWhereverTheHeadIs) {
    // The first calibration records the instrument in flash, which restarts the controller
    // and homes the head; the later ones leave it where it is.
    ASSERT_EQ(Q5_Calibrate(), 0) << LastError();
    // A smudge 1 mm towards negative y from a point on the tile other than home.
    const auto [x, y] = std::make_pair(Home().first + 5.0, Home().second + 5.0);
    ASSERT_EQ(q5sim_set_tile_dirt_spot(0, x, y - 1.0, 0.5, 0.05), 0);
    ASSERT_EQ(Q5_SetPosition(float(x), float(y)), 0) << LastError();
    EXPECT_EQ(Q5_Calibrate(), 3);
    EXPECT_EQ(LastError(), "White base is dirty.");
    EXPECT_EQ(Head(), std::make_pair(x, y));
    // At home the tile is clean.
    ASSERT_EQ(Q5_GoToHomePosition(), 0);
    EXPECT_EQ(Q5_Calibrate(), 0) << LastError();
}

TEST_F(Calibration, WhiteCorrectionMakesTheTileReadAsTheTile) {
    ASSERT_EQ(Q5_Calibrate(), 0) << LastError();
    float tile[36];
    q5sim_tile_spectrum(tile);
    for (const char* mode : {"SingleReflectance", "ScanningReflectance"}) {
        ASSERT_EQ(Q5_SetOption("MeasurementMode", mode), 0);
        ASSERT_EQ(Q5_TriggerMeasurement(), 0) << mode << ": " << LastError();
        const std::vector<float> measured = Spectrum(0);
        for (int i = 0; i < 36; ++i)
            EXPECT_NEAR(measured[i], tile[i], 2e-3) << mode << ", band " << i;
    }
}

TEST_F(Calibration, SynchronisedWhiteBaseIsKeptAcrossReopeningAndCorrects) {
    ASSERT_EQ(Q5_IsTableConnected(), 0) << LastError();
    const std::vector<float> factory = Floats(Option("Q5TFlash_3000"));
    ASSERT_EQ(factory.size(), 36u);
    std::vector<float> white(factory);
    for (float& v : white)
        v *= 0.9f;
    ASSERT_EQ(Q5_SynchronizeWhitebases(white.data()), 0) << LastError();
    const long synchronisedAt =
        std::strtol(Option("Q5TLastWhiteBaseTransferTime").c_str(), nullptr, 10);
    EXPECT_GE(synchronisedAt, 1767225600L);
    EXPECT_LT(synchronisedAt, 1767225600L + 3600);

    ASSERT_EQ(Q5_SetOption("Reset", "All"), 0);
    const std::vector<float> stored = Floats(Option("Q5TFlash_3000"));
    ASSERT_EQ(stored.size(), 36u);
    for (int i = 0; i < 36; ++i)
        EXPECT_NEAR(stored[i], white[i], 1e-5f * white[i]) << i;
    EXPECT_EQ(std::strtol(Option("Q5TLastWhiteBaseTransferTime").c_str(), nullptr, 10),
              synchronisedAt);

    // Readings follow the new white base: the tile now reads 10 % darker.
    ASSERT_EQ(Q5_Calibrate(), 0) << LastError();
    ASSERT_EQ(Q5_SetOption("MeasurementMode", "SingleReflectance"), 0);
    ASSERT_EQ(Q5_TriggerMeasurement(), 0);
    const std::vector<float> measured = Spectrum(0);
    for (int i = 0; i < 36; ++i)
        EXPECT_NEAR(measured[i], white[i], 2e-3) << i;
}

TEST_F(Calibration, InvalidWhiteBaseIsRefusedAndChangesNothing) {
    ASSERT_EQ(Q5_IsTableConnected(), 0) << LastError();
    const std::string before = Option("Q5TFlash_3000");
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.0f, "White data contains zero values."},
        {-0.0f, "White data contains zero values."},
        {-0.9f, "White data contains invalid values."},
        {NAN, "White data contains invalid values."},
        {INFINITY, "White data contains invalid values."},
        {-INFINITY, "White data contains invalid values."},
    };
    for (const auto& c : cases) {
        std::vector<float> white(36, 0.9f);
        white[7] = c.value;
        const int unlocks = q5sim_firmware_commands_received(0, "uA");
        EXPECT_EQ(Q5_SynchronizeWhitebases(white.data()), 103) << c.value;
        EXPECT_EQ(LastError(), c.text) << c.value;
        EXPECT_EQ(q5sim_firmware_commands_received(0, "uA"), unlocks) << "the flash was touched";
        EXPECT_EQ(Option("Q5TFlash_3000"), before);
        // The table was reopened and still works.
        EXPECT_EQ(Q5_SetPosition(25.0f, 25.0f), 0) << LastError();
    }
}

TEST_F(Calibration, OnlyTheTileCheckEmptiesTheHostsSamples) {
    ASSERT_EQ(Q5_Calibrate(), 0) << LastError();
    ASSERT_EQ(Q5_TriggerMeasurement(), 0);
    const std::vector<float> sample = Spectrum(0);
    ASSERT_EQ(Q5_SetOption("5042", "0"), 0);
    ASSERT_EQ(Q5_Calibrate(), 0) << LastError();
    ASSERT_EQ(Q5_GetNumberOfAvailableSamples(), 1);
    EXPECT_EQ(Spectrum(0), sample);
    // The check's own readings of the tile are not left behind as samples.
    ASSERT_EQ(Q5_SetOption("5042", "1"), 0);
    ASSERT_EQ(Q5_Calibrate(), 0) << LastError();
    EXPECT_EQ(Q5_GetNumberOfAvailableSamples(), 0);
}
