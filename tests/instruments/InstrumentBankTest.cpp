// SPDX-License-Identifier: MIT
#include "InstrumentBank.h"
#include "World.h"
#include "ostrel.h"
#include "q5sim.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using q5sim::InstrumentBank;
using q5sim::Spectrum;
using ::testing::StartsWith;

namespace {

class InstrumentBankTest : public ::testing::Test {
protected:
    void SetUp() override { q5sim_reset(); }
    InstrumentBank& bank() { return q5sim::World::Get().Instruments(); }

    std::string Option(const char* key) {
        int code = 0;
        const std::string text = bank().GetOption(key, code);
        EXPECT_EQ(0, code) << key;
        return text;
    }
    int OptionCode(const char* key) {
        int code = 0;
        bank().GetOption(key, code);
        return code;
    }
    void Store(const std::vector<float>& a, const std::vector<float>& b) {
        float* spectra[] = {const_cast<float*>(a.data()), const_cast<float*>(b.data())};
        OstrelSamplesRecord record{spectra, 2};
        ASSERT_EQ(0, bank().Private(OSTREL_PRIVATE_SAMPLES, &record));
    }
};

TEST_F(InstrumentBankTest, DefaultBankAndSelection) {
    EXPECT_EQ(2, bank().Count());
    EXPECT_EQ("Ostrel0", Option("DeviceType"));
    EXPECT_EQ("72001", Option("SerialNumber"));
    EXPECT_EQ(0, bank().SetOption("DeviceType", "Ostrel1"));
    EXPECT_EQ("72002", Option("SerialNumber"));
    EXPECT_EQ(1, q5sim_instrument_in_head(0)) << "the World puts Ostrel1 into table 0's head";
    EXPECT_EQ("SingleReflectance,ScanningReflectance", Option("AvailableMeasurementModes"));
    EXPECT_EQ(0, bank().SetOption("DeviceType", "Ostrel2"));
    EXPECT_EQ(2, bank().IsConnected());
    EXPECT_EQ(20, OptionCode("SerialNumber"));
}

TEST_F(InstrumentBankTest, StrictAboutOptions) {
    const struct {
        const char* key;
        const char* value;
        int code;
    } cases[] = {
        {"DeviceType", "Ostrel", 22},
        {"DeviceType", "Ostrel-1", 22},
        {"DeviceType", "ostrel0", 22},
        {"MeasurementMode", "SingleEmission", 25},
        {"MeasurementMode", "ScanningReflectance", 0},
        {"Recognition", "true", 22},
        {"Recognition", "yes", 0},
        {"NoPersistentCalibrationLog", "yes", 0},
        {"ColorSpaceDescription.Type", "CIEXYZ", 22},
        {"ColorSpaceDescription.Type", "CIELab", 0},
        {"Colorimetric.Illumination", "D65", 22},
        {"Colorimetric.Observer", "TenDegree", 22},
        {"SerialNumber", "1", 22},
        {"IntegrationTime", "1", 22},
        {"1100", "1", 22},
        {"Reset", "Some", 22},
        {"NoSuchOption", "1", 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        EXPECT_EQ(c.code, bank().SetOption(c.key, c.value));
    }
    EXPECT_EQ(21, OptionCode("NoSuchOption"));
    EXPECT_EQ(27, bank().SetOption(nullptr, "x"));
}

TEST_F(InstrumentBankTest, ErrorTextsDescribeTheLastFailure) {
    float spectrum[36] = {};
    EXPECT_EQ(23, bank().GetSpectrum(spectrum, 0));
    EXPECT_EQ("Sample index 0 out of range (0 samples)", Option("LastError"));
    const std::string extended = Option("ExtendedErrorInformation");
    const size_t first = extended.find('\n');
    const size_t second = extended.find('\n', first + 1);
    ASSERT_NE(std::string::npos, second) << extended;
    EXPECT_EQ("Sample index 0 out of range (0 samples)", extended.substr(0, first));
    EXPECT_THAT(extended.substr(second + 1),
                StartsWith("::ostrel::Q5_GetSpectrum(): Simulator/InstrumentBank.cpp:"));
    EXPECT_EQ(0, bank().IsConnected());
    EXPECT_EQ("no error", Option("LastError"));
}

TEST_F(InstrumentBankTest, SamplesAndTheirIndices) {
    Store(std::vector<float>(36, 0.2f), std::vector<float>(36, 1.0f));
    EXPECT_EQ(2, bank().GetNumberOfAvailableSamples());
    float values[36] = {};
    EXPECT_EQ(23, bank().GetSpectrum(values, 2));
    EXPECT_EQ(23, bank().GetSpectrum(values, -1));
    EXPECT_EQ(27, bank().GetSpectrum(nullptr, 0));
    ASSERT_EQ(0, bank().GetTriStimulus(values, 1));
    EXPECT_NEAR(100.0f, values[0], 1e-3);
    EXPECT_NEAR(0.0f, values[1], 1e-3);
    EXPECT_NEAR(0.0f, values[2], 1e-3);
    int selected = -1;
    EXPECT_EQ(27, bank().GetDensities(values, nullptr, 0));
    ASSERT_EQ(0, bank().GetDensities(values, &selected, 0));
    EXPECT_NEAR(0.69897, values[3], 1e-5);
    OstrelSamplesRecord empty{nullptr, 0};
    EXPECT_EQ(0, bank().Private(OSTREL_PRIVATE_SAMPLES, &empty));
    EXPECT_EQ(0, bank().GetNumberOfAvailableSamples());
}

TEST_F(InstrumentBankTest, StrictAboutPrivateRecords) {
    float values[36] = {};
    float* nullSpectrum[] = {nullptr};
    OstrelCorrectionRecord wrongName{1, "other", values};
    OstrelCorrectionRecord noName{1, nullptr, values};
    OstrelCorrectionRecord noValues{1, "q5AxCorrection", nullptr};
    OstrelCorrectionRecord badEnable{2, "q5AxCorrection", values};
    OstrelSamplesRecord negative{nullptr, -1};
    OstrelSamplesRecord missing{nullptr, 2};
    OstrelSamplesRecord nullInside{nullSpectrum, 1};
    OstrelPositionsRecord noPositions{nullptr, 3};
    const struct {
        int command;
        void* record;
        int code;
    } cases[] = {
        {OSTREL_PRIVATE_CORRECTION, &wrongName, 24},
        {OSTREL_PRIVATE_CORRECTION, &noName, 24},
        {OSTREL_PRIVATE_CORRECTION, &noValues, 24},
        {OSTREL_PRIVATE_CORRECTION, &badEnable, 24},
        {OSTREL_PRIVATE_SAMPLES, &negative, 24},
        {OSTREL_PRIVATE_SAMPLES, &missing, 24},
        {OSTREL_PRIVATE_SAMPLES, &nullInside, 24},
        {OSTREL_PRIVATE_POSITIONS, &noPositions, 24},
        {3, &wrongName, 24},
        {OSTREL_PRIVATE_SAMPLES, nullptr, 27},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(c.code, bank().Private(c.command, c.record));
    }
}

TEST_F(InstrumentBankTest, CorrectionsArePerModeAndApplyToMeasurements) {
    std::vector<float> twice(36, 2.0f);
    OstrelCorrectionRecord install{1, "q5AxCorrection", twice.data()};
    ASSERT_EQ(0, bank().Private(OSTREL_PRIVATE_CORRECTION, &install));
    EXPECT_EQ(1, q5sim_instruments_get_correction(0, "SingleReflectance", nullptr));
    EXPECT_EQ(0, q5sim_instruments_get_correction(0, "ScanningReflectance", nullptr));
    ASSERT_EQ(0, bank().TriggerMeasurement());
    float spectrum[36] = {};
    ASSERT_EQ(0, bank().GetSpectrum(spectrum, 0));
    EXPECT_FLOAT_EQ(1.0f, spectrum[10]) << "0.5 free sample, corrected by 2";
    ASSERT_EQ(0, bank().SetOption("MeasurementMode", "ScanningReflectance"));
    ASSERT_EQ(0, bank().TriggerMeasurement());
    ASSERT_EQ(0, bank().GetSpectrum(spectrum, 0));
    EXPECT_FLOAT_EQ(0.5f, spectrum[10]);
    OstrelCorrectionRecord remove{0, "q5AxCorrection", nullptr};
    ASSERT_EQ(0, bank().SetOption("MeasurementMode", "SingleReflectance"));
    ASSERT_EQ(0, bank().Private(OSTREL_PRIVATE_CORRECTION, &remove));
    EXPECT_EQ(0, q5sim_instruments_get_correction(0, "SingleReflectance", nullptr));
}

TEST_F(InstrumentBankTest, CountedScanTakesTimeAndChecksItsPositions) {
    const uint64_t before = q5sim_now_us();
    ASSERT_EQ(0, bank().TriggerCountedScan(40));
    EXPECT_EQ(40u * 5000u, q5sim_now_us() - before) << "40 samples at 5 ms";
    EXPECT_EQ(40, bank().GetNumberOfAvailableSamples());
    EXPECT_EQ(26, bank().TriggerCountedScan(0));

    std::vector<uint16_t> positions(30, 0);
    OstrelPositionsRecord record{positions.data(), 30};
    ASSERT_EQ(0, bank().Private(OSTREL_PRIVATE_POSITIONS, &record));
    EXPECT_EQ(30, q5sim_instruments_pending_positions(0, nullptr, 0));
    EXPECT_EQ(26, bank().TriggerCountedScan(40));
    ASSERT_EQ(0, bank().TriggerCountedScan(30));
    EXPECT_EQ(-1, q5sim_instruments_pending_positions(0, nullptr, 0)) << "used up by the scan";
}

TEST_F(InstrumentBankTest, CountsBeyondTheInstrumentsMemoryAreRefusedBeforeAnyWork) {
    // The records point at a few spectra and positions only: a count beyond the memory
    // must be refused before any of them is read or anything is allocated for it.
    std::vector<float> spectrum(36, 0.5f);
    float* spectra[] = {spectrum.data()};
    uint16_t positions[] = {1, 2, 3};
    OstrelSamplesRecord manySamples{spectra, INT32_MAX};
    OstrelSamplesRecord justBeyond{spectra, 200001};
    OstrelPositionsRecord manyPositions{positions, INT32_MAX};
    const uint64_t before = q5sim_now_us();
    EXPECT_EQ(26, bank().TriggerCountedScan(INT32_MAX));
    EXPECT_EQ("Sample count 2147483647 exceeds the instrument's memory of 200000 samples",
              bank().LastErrorMessage());
    EXPECT_EQ(26, bank().TriggerCountedScan(200001));
    EXPECT_EQ(26, bank().Private(OSTREL_PRIVATE_SAMPLES, &manySamples));
    EXPECT_EQ(26, bank().Private(OSTREL_PRIVATE_SAMPLES, &justBeyond));
    EXPECT_EQ(26, bank().Private(OSTREL_PRIVATE_POSITIONS, &manyPositions));
    EXPECT_EQ(before, q5sim_now_us()) << "nothing was measured";
    EXPECT_EQ(-1, q5sim_instruments_pending_positions(0, nullptr, 0));
    EXPECT_EQ(0, bank().GetNumberOfAvailableSamples());
}

TEST_F(InstrumentBankTest, RecognitionGroupsEqualSamplesIntoPatches) {
    ASSERT_EQ(0, bank().SetOption("Recognition", "yes"));
    ASSERT_EQ(0, bank().TriggerCountedScan(20));
    EXPECT_EQ(1, bank().GetNumberOfAvailableSamples()) << "one uniform sample: one patch";
}

TEST_F(InstrumentBankTest, IntegrationTimeGrowsWhenBadlySeatedInAHead) {
    EXPECT_EQ(0, bank().SetOption("DeviceType", "Ostrel1"));
    EXPECT_EQ("0.005", Option("IntegrationTime"));
    q5sim_instruments_set_placement_factor(1, 1.5);
    EXPECT_EQ("0.0075", Option("IntegrationTime"));
    q5sim_instruments_set_placement_factor(0, 3.0);
    EXPECT_EQ(0, bank().SetOption("DeviceType", "Ostrel0"));
    EXPECT_EQ("0.005", Option("IntegrationTime")) << "in no head, placement does not matter";
}

TEST_F(InstrumentBankTest, ResetClearsWhatTheHostSetButNotTheInstruments) {
    q5sim_instruments_set_serial_number(0, "123");
    ASSERT_EQ(0, bank().SetOption("MeasurementMode", "ScanningReflectance"));
    ASSERT_EQ(0, bank().SetOption("DeviceType", "Ostrel1"));
    ASSERT_EQ(0, bank().TriggerMeasurement());
    ASSERT_EQ(0, bank().SetOption("Reset", "All"));
    EXPECT_EQ("Ostrel0", Option("DeviceType"));
    EXPECT_EQ("SingleReflectance", Option("MeasurementMode"));
    EXPECT_EQ("123", Option("SerialNumber"));
    EXPECT_EQ(0, q5sim_instruments_sample_count(1));
}

TEST_F(InstrumentBankTest, AbsentInstrumentFailsItsFunctions) {
    q5sim_instruments_set_connected(0, 0);
    EXPECT_EQ(20, bank().IsConnected());
    EXPECT_EQ(20, bank().TriggerMeasurement());
    EXPECT_EQ(20, bank().Calibrate());
    EXPECT_EQ(20, bank().SetOption("MeasurementMode", "SingleReflectance"));
    EXPECT_EQ(0, bank().SetOption("DeviceType", "Ostrel1")) << "selection needs no instrument";
    EXPECT_EQ(0, bank().IsConnected());
}

} // namespace

namespace {

class InstrumentNoise : public InstrumentBankTest {
protected:
    // Readings of the tile under the head at home, as CIELAB.
    std::vector<std::array<float, 3>> TileReadings(int count) {
        EXPECT_EQ(0, bank().SetOption("DeviceType", "Ostrel1"));
        std::vector<std::array<float, 3>> labs(static_cast<size_t>(count));
        for (auto& lab : labs) {
            EXPECT_EQ(0, bank().TriggerMeasurement());
            EXPECT_EQ(0, bank().GetTriStimulus(lab.data(), 0));
        }
        return labs;
    }
};

double RmsFromMean(const std::vector<std::array<float, 3>>& labs) {
    double mean[3] = {0, 0, 0};
    for (const auto& lab : labs)
        for (int i = 0; i < 3; ++i)
            mean[i] += lab[size_t(i)] / double(labs.size());
    double sum = 0.0;
    for (const auto& lab : labs)
        for (int i = 0; i < 3; ++i)
            sum += std::pow(lab[size_t(i)] - mean[i], 2);
    return std::sqrt(sum / double(labs.size()));
}

TEST_F(InstrumentNoise, OffByDefaultAndSeededWhenOn) {
    const auto exact = TileReadings(3);
    EXPECT_EQ(exact[0], exact[1]);
    EXPECT_EQ(exact[0], exact[2]);

    ASSERT_EQ(0, q5sim_instruments_set_noise(1, 0.04, 11));
    const auto noisy = TileReadings(400);
    const double rms = RmsFromMean(noisy);
    EXPECT_GT(rms, 0.034);
    EXPECT_LT(rms, 0.046);
    // The same seed draws the same again; another draws otherwise.
    ASSERT_EQ(0, q5sim_instruments_set_noise(1, 0.04, 11));
    const auto repeated = TileReadings(2);
    EXPECT_EQ(repeated[0], noisy[0]);
    EXPECT_EQ(repeated[1], noisy[1]);
    ASSERT_EQ(0, q5sim_instruments_set_noise(1, 0.04, 12));
    EXPECT_NE(TileReadings(1)[0], noisy[0]);
    // Noise stays below what recognition takes for another patch.
    EXPECT_EQ(0, bank().SetOption("Recognition", "yes"));
    ASSERT_EQ(0, bank().TriggerCountedScan(200));
    EXPECT_EQ(1, bank().GetNumberOfAvailableSamples());

    EXPECT_EQ(-1, q5sim_instruments_set_noise(1, -0.01, 1));
    EXPECT_EQ(-1, q5sim_instruments_set_noise(1, 1.5, 1));
    EXPECT_EQ(-1, q5sim_instruments_set_noise(2, 0.01, 1));
    ASSERT_EQ(0, q5sim_instruments_set_noise(1, 0.0, 1));
    const auto again = TileReadings(2);
    EXPECT_EQ(again[0], again[1]);
}

TEST(PatchRecognition, CutsWhereTheSpectrumOrTheColourChanges) {
    const auto flat = [](float v) {
        Spectrum s;
        s.fill(v);
        return s;
    };
    Spectrum bump = flat(0.40f);
    bump[20] = 0.43f;
    const struct {
        const char* what;
        Spectrum a, b;
        bool same;
    } cases[] = {
        {"equal", flat(0.4f), flat(0.4f), true},
        {"within a hundredth, light", flat(0.80f), flat(0.81f), true},
        {"one band off by 0.03", flat(0.40f), bump, false},
        {"dark, 0.012 apart but dE 5", flat(0.025f), flat(0.037f), false},
        {"dark, dE under 2", flat(0.025f), flat(0.029f), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InstrumentBank::SamePatch(c.a, c.b), c.same) << c.what;
}

} // namespace
