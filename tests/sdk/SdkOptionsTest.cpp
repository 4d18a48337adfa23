// SPDX-License-Identifier: MIT
#include "q5TableSDK.h"
#include "q5sim.h"

#include <gtest/gtest.h>

#include <string>

using namespace Varneth::DeviceDriver::Q5T;

namespace {

TEST(SdkOptions, VersionKeys) {
    q5TableSDK sdk;
    const std::string version = sdk.GetOptionVersion("Q5TVersion");
    EXPECT_EQ("Version 1.1.0  Build 92  ", version);
    EXPECT_EQ(25u, version.size());
    EXPECT_EQ("1", sdk.GetOptionVersion("Q5TMajorVersion"));
    EXPECT_EQ("1", sdk.GetOptionVersion("Q5TMinorVersion"));
    EXPECT_EQ("0", sdk.GetOptionVersion("Q5TRevisionVersion"));
    EXPECT_EQ("92", sdk.GetOptionVersion("Q5TBuildVersion"));
    EXPECT_EQ("", sdk.GetOptionVersion("Q5TVersions"));
    EXPECT_EQ("", sdk.GetOptionVersion("q5TVersion"));
}

// Keys that cannot be service-mode keys are decided before the table is asked, so these
// hold without any table.
TEST(SdkOptions, KeysThatAreNoServiceModeKeys) {
    q5TableSDK sdk;
    for (const char* key : {"", "+5043", "-5043", "4999", "6000", "5010 ", " 5010", "50a0",
                            "99999999999999999999", "0000", "05x"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(sdk.IsQ5TableBackdoorKey(key));
    }
}

TEST(SdkOptions, UseableWithoutInstrumentAndSerialLogSetting) {
    q5sim_reset();
    q5TableSDK sdk;
    const std::pair<const char*, const char*> useable[] = {
        {"yes", "yes"}, {"no", "no"}, {"1", "yes"}, {"0", "no"}};
    for (const auto& [value, answer] : useable) {
        SCOPED_TRACE(value);
        EXPECT_EQ(0, sdk.Q5_SetOption("Q5TUseableWithoutQ5", value));
        EXPECT_EQ(answer, sdk.Q5_GetOption("Q5TUseableWithoutQ5"));
        EXPECT_EQ(std::string(answer) == "yes", GetUseableWithoutQ5());
    }
    // Any other text is refused and changes nothing.
    ASSERT_EQ(0, sdk.Q5_SetOption("Q5TUseableWithoutQ5", "yes"));
    EXPECT_THROW(sdk.Q5_SetOption("Q5TUseableWithoutQ5", "true"),
                 Varneth::Utilities::Exceptions::ResourceException);
    EXPECT_TRUE(GetUseableWithoutQ5());
    const std::pair<const char*, const char*> logs[] = {
        {"yes", "FTDI"}, {"1", "FTDI"}, {"no", ""}, {"0", ""}, {"COM3", "COM3"}};
    for (const auto& [value, answer] : logs) {
        SCOPED_TRACE(value);
        EXPECT_EQ(0, sdk.Q5_SetOption("Q5TSerialPortLogFile", value));
        EXPECT_EQ(answer, sdk.Q5_GetOption("Q5TSerialPortLogFile"));
    }
    sdk.Q5_SetOption("Q5TSerialPortLogFile", "");
    SetUseableWithoutQ5(false);
}

TEST(SdkOptions, InvalidTableSelectionsLeaveTheTableAlone) {
    q5TableSDK sdk;
    // The number after the prefix is read like any number of an option value: a text that
    // is none fails as that read fails.
    const std::pair<const char*, const char*> cases[] = {
        {"Q5TOstrelTable0", "Invalid device ID"},
        {"Q5TOstrelTable128", "Invalid device ID"},
        {"Q5TOstrelTable-5", "Invalid device ID"},
        {"Q5TOstrelTable", "lexical_cast(): fail to convert '' from std::string to int"},
        {"Q5TOstrelTableTwo", "lexical_cast(): fail to convert 'Two' from std::string to int"},
        {"Q5TOstrelTable1x", "lexical_cast(): fail to convert '1x' from std::string to int"},
        {"Q5TOstrelTable99999999999999999999",
         "lexical_cast(): fail to convert '99999999999999999999' from std::string to int"},
        {"OstrelTable1", "Invalid device ID-string"},
        {"q5TOstrelTable1", "Invalid device ID-string"},
        {"", "Invalid device ID-string"},
    };
    for (const auto& [value, message] : cases) {
        SCOPED_TRACE(value);
        try {
            sdk.Q5_SetOption("Q5TDeviceType", value);
            ADD_FAILURE();
        } catch (const Varneth::Utilities::Exceptions::TraceableException& e) {
            EXPECT_EQ(message, e.Description());
            // Raised by the option operation itself: no helper's name in the trace.
            ASSERT_FALSE(e.Trace().empty());
            for (const std::string& entry : e.Trace())
                EXPECT_EQ(0u,
                          entry.find("::Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_SetOption(): "))
                    << entry;
        }
    }
}

TEST(SdkOptions, ThrowOnRequest) {
    q5TableSDK sdk;
    try {
        sdk.Q5_GetOption("Please throw an exception in the q5ax SDK");
        ADD_FAILURE();
    } catch (const Varneth::Utilities::Exceptions::RuntimeException& e) {
        EXPECT_STREQ("You wanted a 'throw' in the q5ax SDK, I did it!", e.what());
        ASSERT_EQ(1u, e.Trace().size());
        EXPECT_EQ(0u,
                  e.Trace()[0].find("::Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_GetOption(): "));
    }
}

} // namespace
