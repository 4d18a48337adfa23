// SPDX-License-Identifier: MIT
#include "Utilities/Tools/LibraryLoader.h"
#include "ostrel.h"
#include "q5Bridge.h"
#include "q5TableExceptions.h"
#include "q5sim.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Varneth::DeviceDriver::Q5T;
using namespace Varneth::Utilities::Exceptions;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using Varneth::Utilities::Tools::LibraryLoader;

namespace {

TEST(LibraryLoader, LoadsResolvesAndNamesTheFile) {
    LibraryLoader loader(LibraryLoader::PlatformFileName("ostrel"), 0);
    EXPECT_NE(nullptr, loader.Resolve("Q5_Private"));
    EXPECT_EQ(nullptr, loader.Resolve("Q5_NoSuchFunction"));
    EXPECT_THAT(loader.GetLibraryPath(), EndsWith(LibraryLoader::PlatformFileName("ostrel")));
}

TEST(LibraryLoader, Failures) {
    try {
        LibraryLoader loader("libq5-no-such-library.so", 0);
        ADD_FAILURE();
    } catch (const ResourceNotAvailableException& e) {
        // After the name comes the system's reason: dlerror()'s text, or a Windows error code.
        EXPECT_THAT(e.what(), StartsWith("Can't load library 'libq5-no-such-library.so': "));
        EXPECT_THAT(e.what(), Not(EndsWith("': ")));
    }
    try {
        LibraryLoader loader("libostrel.so", 5);
        ADD_FAILURE();
    } catch (const ResourceNotAvailableException& e) {
        EXPECT_STREQ("Unknown location specified.", e.what());
    }
    try {
        LibraryLoader loader("", 0);
        ADD_FAILURE();
    } catch (const LogicException& e) {
        EXPECT_STREQ("empty library name!", e.what());
    }
}

// The bridge over the simulated instrument SDK.
class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        q5Bridge::UnloadInstance();
        q5sim_reset();
        reports().clear();
    }
    void TearDown() override { q5Bridge::UnloadInstance(); }

    static std::vector<int>& reports() {
        static std::vector<int> codes;
        return codes;
    }
    static void Q5_CALL Report(const char*, int code, const char*) { reports().push_back(code); }

    static std::vector<float> Flat(float value) { return std::vector<float>(36, value); }
    static void StoreSamples(const std::vector<std::vector<float>>& samples) {
        std::vector<float*> pointers;
        for (const auto& s : samples)
            pointers.push_back(const_cast<float*>(s.data()));
        OstrelSamplesRecord record{pointers.data(), static_cast<int32_t>(pointers.size())};
        ASSERT_EQ(0, q5Bridge::Instance().Q5_Private(OSTREL_PRIVATE_SAMPLES, &record));
    }
    static float FirstValue(int sample) {
        float spectrum[36] = {};
        EXPECT_EQ(0, q5sim_instruments_get_sample(0, sample, spectrum));
        return spectrum[0];
    }
};

TEST_F(BridgeTest, ForwardsCallsAndTheirResults) {
    q5Bridge& bridge = q5Bridge::Instance();
    EXPECT_EQ(0, bridge.Q5_IsConnected());
    EXPECT_EQ(0, bridge.Q5_SetOption("MeasurementMode", "ScanningReflectance"));
    EXPECT_STREQ("ScanningReflectance", q5sim_instruments_mode(0));
    EXPECT_EQ("ScanningReflectance", bridge.Q5_GetOption("MeasurementMode"));
    EXPECT_EQ(q5sim_instruments_serial_number(0), bridge.Q5_GetOption("SerialNumber"));
    EXPECT_EQ(0, bridge.Q5_TriggerMeasurement());
    EXPECT_EQ(1, bridge.Q5_GetNumberOfAvailableSamples());
    float spectrum[36] = {};
    EXPECT_EQ(0, bridge.Q5_GetSpectrum(spectrum, 0));
    EXPECT_FLOAT_EQ(0.5f, spectrum[20]);
    // Without a handler, failures come back as codes.
    EXPECT_EQ(23, bridge.Q5_GetSpectrum(spectrum, 1));
    EXPECT_EQ(21, bridge.Q5_SetOption("NoSuchOption", "x"));
    EXPECT_EQ(1, q5sim_instruments_calls("Q5_TriggerMeasurement"));
}

TEST_F(BridgeTest, HandlersAreRegisteredAgainAfterReset) {
    q5Bridge& bridge = q5Bridge::Instance();
    EXPECT_EQ(nullptr, bridge.Q5_RegisterErrorHandler(&Report));
    float spectrum[36] = {};
    EXPECT_EQ(23, bridge.Q5_GetSpectrum(spectrum, 3));
    EXPECT_EQ(std::vector<int>{23}, reports());

    EXPECT_EQ(0, bridge.Q5_SetOption("Reset", "All"));
    reports().clear();
    // The instrument SDK dropped the handler; the next forwarded call gives it back first.
    EXPECT_EQ(23, bridge.Q5_GetSpectrum(spectrum, 3));
    EXPECT_EQ(std::vector<int>{23}, reports());
}

TEST_F(BridgeTest, UnloadingForgetsTheHandlers) {
    q5Bridge::Instance().Q5_RegisterErrorHandler(&Report);
    q5Bridge::UnloadInstance();
    float spectrum[36] = {};
    EXPECT_EQ(23, q5Bridge::Instance().Q5_GetSpectrum(spectrum, 3));
    EXPECT_TRUE(reports().empty());
}

TEST_F(BridgeTest, SpectraGuardRestoresTheHostsSamples) {
    StoreSamples({Flat(0.1f), Flat(0.2f)});
    {
        q5SpectraGuard guard;
        StoreSamples({Flat(0.9f)});
        ASSERT_EQ(1, q5sim_instruments_sample_count(0));
    }
    ASSERT_EQ(2, q5sim_instruments_sample_count(0));
    EXPECT_FLOAT_EQ(0.1f, FirstValue(0));
    EXPECT_FLOAT_EQ(0.2f, FirstValue(1));
}

TEST_F(BridgeTest, SpectraGuardWithoutReadingEmptiesTheSamples) {
    StoreSamples({Flat(0.1f), Flat(0.2f)});
    { q5SpectraGuard guard(false, true); }
    EXPECT_EQ(0, q5sim_instruments_sample_count(0));
    EXPECT_EQ(1, q5sim_instruments_calls("Q5_Private") - 1) << "one replacement";
}

TEST_F(BridgeTest, SpectraGuardWithoutRestoringLeavesTheSamples) {
    StoreSamples({Flat(0.1f)});
    {
        q5SpectraGuard guard(true, false);
        StoreSamples({Flat(0.7f), Flat(0.7f), Flat(0.7f)});
    }
    EXPECT_EQ(3, q5sim_instruments_sample_count(0));
}

TEST_F(BridgeTest, SpectraGuardReportsASampleItCannotRead) {
    StoreSamples({Flat(0.1f), Flat(0.2f)});
    q5sim_instruments_fail_next("Q5_GetSpectrum", 31);
    try {
        q5SpectraGuard guard;
        ADD_FAILURE();
    } catch (const ScanException& e) {
        EXPECT_STREQ("Can't get sample 0 in q5 SDK.", e.what());
    }
}

} // namespace
