// SPDX-License-Identifier: MIT
// The library through its exports, with the simulated instrument SDK beside it.
#include "ostrel.h"
#include "q5sim.h"
#include "q5table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

struct HandlerCall {
    std::string function;
    int code;
    std::string message;
};

std::vector<HandlerCall>& ErrorCalls() {
    static std::vector<HandlerCall> calls;
    return calls;
}

void Q5_CALL RecordError(const char* function, int code, const char* message) {
    ErrorCalls().push_back({function, code, message});
}

std::vector<std::pair<int, std::string>>& DeviceMessages() {
    static std::vector<std::pair<int, std::string>> messages;
    return messages;
}

int Q5_CALL RecordDeviceMessage(int message, const char* text) {
    DeviceMessages().emplace_back(message, text ? text : "(null)");
    return 77;
}

struct HostException : Q5SDK::Exception {
    int code;
    explicit HostException(int c) : code(c) {}
};

bool InstrumentSdkLoaded() {
    void* handle = dlopen("libostrel.so", RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// Calls that reach the simulated instrument SDK (the registrations are not counted).
int InstrumentCalls() {
    int total = 0;
    for (const char* function :
         {"Q5_IsConnected", "Q5_KeyPressed", "Q5_GetNumberOfAvailableSamples", "Q5_Calibrate",
          "Q5_TriggerMeasurement", "Q5_TriggerCountedScan", "Q5_GetSpectrum", "Q5_GetTriStimulus",
          "Q5_GetDensities", "Q5_GetDensity", "Q5_SetSubstrate", "Q5_SetOption", "Q5_GetOption",
          "Q5_Private"})
        total += q5sim_instruments_calls(function);
    return total;
}

std::string LastError() {
    return Q5_GetOption("LastError");
}

class CApi : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, Q5_SetOption("Reset", "All"));
        q5sim_reset();
        Q5_RegisterDeviceMessageHandler(nullptr);
        Q5_SetOption("Q5TUseableWithoutQ5", "no");
        Q5_SetOption("Q5TSerialPortLogFile", "no");
        q5sim_instruments_clear_calls();
        ErrorCalls().clear();
        DeviceMessages().clear();
    }
    void TearDown() override {
        Q5_RegisterDeviceMessageHandler(nullptr);
        Q5_SetOption("Reset", "All");
    }

    static std::vector<float> Flat(float value) { return std::vector<float>(36, value); }
};

TEST_F(CApi, VersionTextWithoutTouchingTheInstrument) {
    const std::string version = Q5_GetOption("Q5TVersion");
    EXPECT_EQ("Version 1.1.0  Build 92  ", version);
    EXPECT_EQ(25u, version.size());
    EXPECT_STREQ("92", Q5_GetOption("Q5TBuildVersion"));
    EXPECT_EQ(0, InstrumentCalls());
}

TEST_F(CApi, UnknownKeysReachTheInstrumentSdkBothWays) {
    EXPECT_EQ(0, Q5_SetOption("MeasurementMode", "ScanningReflectance"));
    EXPECT_STREQ("ScanningReflectance", q5sim_instruments_mode(0));
    EXPECT_STREQ("ScanningReflectance", Q5_GetOption("MeasurementMode"));
    EXPECT_EQ(1, q5sim_instruments_calls("Q5_SetOption"));
    EXPECT_EQ(1, q5sim_instruments_calls("Q5_GetOption"));
    // Not service-mode keys: no digits only, or out of range.
    EXPECT_EQ(21, Q5_SetOption("+5043", "1"));
    EXPECT_EQ(21, Q5_SetOption("4999", "1"));
    EXPECT_EQ(3, q5sim_instruments_calls("Q5_SetOption"));
}

TEST_F(CApi, InstrumentFailureReturnsItsCodeAndIsDescribed) {
    float spectrum[36] = {};
    EXPECT_EQ(23, Q5_GetSpectrum(spectrum, 7));
    const std::string message = "Q5_GetSpectrum failed: Sample index 7 out of range (0 samples)";
    EXPECT_EQ(message, LastError());
    EXPECT_EQ(message, LastError()) << "LastError describes the call before it, twice";
    const std::string extended = Q5_GetOption("ExtendedErrorInformation");
    EXPECT_THAT(extended, StartsWith(message + "\n\t::ostrel::Q5_GetSpectrum(): "
                                               "Simulator/InstrumentBank.cpp:"));
    EXPECT_THAT(extended, HasSubstr("\n\t::Varneth::DeviceDriver::Q5T::q5Bridge::Q5_GetSpectrum(): "
                                    "/src/q5Bridge.cpp:"));
    EXPECT_THAT(extended, HasSubstr("\n\t::Varneth::DeviceDriver::Q5T::q5TableSDK::"
                                    "Q5_GetSpectrum(): /src/q5TableSDK.cpp:"));
    EXPECT_THAT(extended, HasSubstr("\n\t::Q5_GetSpectrum(): /src/q5table.cpp:"));
    EXPECT_EQ(0, Q5_IsConnected());
    EXPECT_EQ("no error", LastError());
}

TEST_F(CApi, InjectedInstrumentCodesPassThrough) {
    q5sim_instruments_fail_next("Q5_TriggerMeasurement", 42);
    EXPECT_EQ(42, Q5_TriggerMeasurement());
    EXPECT_EQ("Q5_TriggerMeasurement failed: Injected failure", LastError());
    EXPECT_EQ(0, Q5_TriggerMeasurement());
}

TEST_F(CApi, ErrorHandlerSeesEveryFailure) {
    EXPECT_EQ(nullptr, Q5_RegisterErrorHandler(&RecordError));
    float spectrum[36] = {};
    EXPECT_EQ(23, Q5_GetSpectrum(spectrum, 7));
    EXPECT_EQ(10, Q5_GetSpectrum(nullptr, 0));
    EXPECT_EQ(0, Q5_TriggerMeasurement());
    ASSERT_EQ(2u, ErrorCalls().size());
    EXPECT_EQ("Q5_GetSpectrum", ErrorCalls()[0].function);
    EXPECT_EQ(23, ErrorCalls()[0].code);
    EXPECT_EQ("Q5_GetSpectrum failed: Sample index 7 out of range (0 samples)",
              ErrorCalls()[0].message);
    EXPECT_EQ(10, ErrorCalls()[1].code);
    EXPECT_EQ("parameter must not be null", ErrorCalls()[1].message);
    EXPECT_EQ(&RecordError, Q5_RegisterErrorHandler(nullptr));
}

TEST_F(CApi, HandlerExceptionsOfTheInstrumentInterfaceReachTheHost) {
    Q5_RegisterErrorHandler([](const char*, int code, const char*) { throw HostException(code); });
    float spectrum[36] = {};
    try {
        Q5_GetSpectrum(spectrum, 7);
        ADD_FAILURE() << "the host's exception did not arrive";
    } catch (const HostException& e) {
        EXPECT_EQ(23, e.code);
    }
    Q5_RegisterErrorHandler([](const char*, int, const char*) { throw std::runtime_error("x"); });
    EXPECT_EQ(23, Q5_GetSpectrum(spectrum, 7));
    Q5_RegisterErrorHandler([](const char*, int, const char*) { throw 5; });
    EXPECT_EQ(10, Q5_SetOption("", "x"));
    Q5_RegisterErrorHandler(nullptr);
}

struct BadInputCase {
    const char* name;
    std::function<int()> call; ///< the export's result, folded into an int
    int result;
    const char* message;
};

TEST_F(CApi, NullAndEmptyParametersNeverReachTheInstrument) {
    int selected = 0;
    float densities[4] = {};
    float x = 0.0f;
    Q5SerialRecord record{};
    const BadInputCase cases[] = {
        {"GetOption null", [] { return int(std::strlen(Q5_GetOption(nullptr))); }, 0,
         "parameter must not be null"},
        {"GetOption empty", [] { return int(std::strlen(Q5_GetOption(""))); }, 0,
         "parameter must not be empty"},
        {"SetOption null key", [] { return Q5_SetOption(nullptr, "x"); }, 10,
         "parameter must not be null"},
        {"SetOption empty value", [] { return Q5_SetOption("MeasurementMode", ""); }, 10,
         "parameter must not be empty"},
        {"SetOption empty key first", [] { return Q5_SetOption("", nullptr); }, 10,
         "parameter must not be empty"},
        {"Reset with null value", [] { return Q5_SetOption("Reset", nullptr); }, 10,
         "parameter must not be null"},
        {"GetSpectrum", [] { return Q5_GetSpectrum(nullptr, 0); }, 10,
         "parameter must not be null"},
        {"GetTriStimulus", [] { return Q5_GetTriStimulus(nullptr, 0); }, 10,
         "parameter must not be null"},
        {"GetDensities", [&] { return Q5_GetDensities(nullptr, &selected, 0); }, 10,
         "parameter must not be null"},
        {"GetDensities selection", [&] { return Q5_GetDensities(densities, nullptr, 0); }, 10,
         "parameter must not be null"},
        {"GetDensity", [] { return Q5_GetDensity(nullptr, 0); }, 10, "parameter must not be null"},
        {"SetSubstrate", [] { return Q5_SetSubstrate(nullptr); }, 10, "parameter must not be null"},
        {"GetPosition y", [&] { return Q5_GetPosition(&x, nullptr); }, 10,
         "parameter must not be null"},
        {"GetPosition both", [] { return Q5_GetPosition(nullptr, nullptr); }, 10,
         "parameter must not be null"},
        {"SynchronizeWhitebases", [] { return Q5_SynchronizeWhitebases(nullptr); }, 10,
         "parameter must not be null"},
        {"Private forwarded", [] { return Q5_Private(1, nullptr); }, 10,
         "parameter must not be null"},
        {"Private own", [] { return Q5_Private(1001, nullptr); }, 10, "parameter must not be null"},
        {"Private other own command", [&] { return Q5_Private(1500, &record); }, 0, "no error"},
    };
    for (const BadInputCase& c : cases) {
        SCOPED_TRACE(c.name);
        q5sim_instruments_clear_calls();
        EXPECT_EQ(c.result, c.call());
        EXPECT_EQ(0, InstrumentCalls());
        EXPECT_EQ(c.message, LastError());
    }
}

TEST_F(CApi, SerialRecordsWithImpossibleCountsFailInsideTheRecord) {
    char data[4] = "abc";
    const struct {
        int command;
        Q5SerialRecord record;
        const char* failure;
    } cases[] = {
        {1001, {data, -1, 100, 0, 0, nullptr}, "Invalid serial record"},
        {1002, {nullptr, -1, 100, 0, 0, nullptr}, "Invalid serial record"},
        // More than the link's read cache could ever hand over.
        {1002,
         {nullptr, INT32_MAX, 100, 0, 0, nullptr},
         "Invalid serial record: 2147483647 bytes to read, more than the link's read cache "
         "holds (131072)"},
        {1002,
         {nullptr, 131073, 100, 0, 0, nullptr},
         "Invalid serial record: 131073 bytes to read, more than the link's read cache holds "
         "(131072)"},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.failure);
        EXPECT_EQ(0, Q5_Private(c.command, &c.record));
        EXPECT_NE(0, reinterpret_cast<unsigned char*>(&c.record.failed)[0]);
        ASSERT_NE(nullptr, c.record.errorText);
        EXPECT_STREQ(c.failure, c.record.errorText);
        EXPECT_EQ(c.command == 1001 ? data : nullptr, c.record.data) << "nothing read";
        EXPECT_EQ("no error", LastError());
    }
    EXPECT_EQ(0, InstrumentCalls());
}

TEST_F(CApi, CountsBeyondTheInstrumentsMemoryAreItsOwnFailure) {
    EXPECT_EQ(26, Q5_TriggerCountedScan(INT32_MAX));
    EXPECT_EQ("Q5_TriggerCountedScan failed: Sample count 2147483647 exceeds the instrument's "
              "memory of 200000 samples",
              LastError());
    EXPECT_EQ(0, Q5_GetNumberOfAvailableSamples());
}

TEST_F(CApi, OptionsOfTheLibraryItself) {
    Q5_RegisterErrorHandler(&RecordError);
    EXPECT_STREQ("", Q5_GetOption("Please throw an exception in the q5ax SDK"));
    EXPECT_EQ("You wanted a 'throw' in the q5ax SDK, I did it!\n"
              "Varneth::Utilities::Exceptions::RuntimeException\n",
              LastError());
    ASSERT_EQ(1u, ErrorCalls().size());
    EXPECT_EQ(9, ErrorCalls()[0].code);
    EXPECT_EQ("Q5_GetOption", ErrorCalls()[0].function);

    EXPECT_EQ(10, Q5_SetOption("Q5TDeviceType", "OstrelTable1"));
    EXPECT_EQ("Invalid device ID-string", LastError());
    EXPECT_EQ(10, Q5_SetOption("Q5TDeviceType", "Q5TOstrelTable0"));
    EXPECT_EQ("Invalid device ID", LastError());
    EXPECT_EQ(10, Q5_SetOption("Q5TDeviceType", "Q5TOstrelTable128"));
    EXPECT_EQ("Invalid device ID", LastError());
    // A suffix that is no number fails as the number's read fails.
    EXPECT_EQ(9, Q5_SetOption("Q5TDeviceType", "Q5TOstrelTable"));
    EXPECT_EQ("lexical_cast(): fail to convert '' from std::string to int\n"
              "Varneth::Utilities::Exceptions::InvalidArgumentException\n",
              LastError());

    EXPECT_EQ(0, Q5_SetOption("Q5TUseableWithoutQ5", "yes"));
    EXPECT_STREQ("yes", Q5_GetOption("Q5TUseableWithoutQ5"));
    EXPECT_EQ(0, Q5_SetOption("Q5TSerialPortLogFile", "1"));
    EXPECT_STREQ("FTDI", Q5_GetOption("Q5TSerialPortLogFile"));
    EXPECT_EQ(0, InstrumentCalls());
    Q5_RegisterErrorHandler(nullptr);
}

TEST_F(CApi, IsTableConnectedAnswersOnlyItsThreeCodes) {
    const int result = Q5_IsTableConnected();
    EXPECT_TRUE(result == 0 || result == 2 || result == 100) << result;
}

TEST_F(CApi, IsTableConnectedAnswers100OnlyForAMissingInstrument) {
    Q5_RegisterErrorHandler(&RecordError);
    ASSERT_EQ(0, q5sim_set_instrument_in_head(0, -1));
    EXPECT_EQ(100, Q5_IsTableConnected());
    ASSERT_EQ(1u, ErrorCalls().size());
    EXPECT_EQ(100, ErrorCalls()[0].code);

    // An instrument failure whose own code is 100 (here its first answer while the table
    // looks for it) is any other failure: 2, its code kept.
    ASSERT_EQ(0, q5sim_set_instrument_in_head(0, 1));
    q5sim_instruments_fail_next("Q5_GetOption", 100);
    EXPECT_EQ(2, Q5_IsTableConnected());
    ASSERT_EQ(2u, ErrorCalls().size());
    EXPECT_EQ(100, ErrorCalls()[1].code);
    EXPECT_EQ("Q5_GetOption failed: Injected failure", ErrorCalls()[1].message);
    Q5_RegisterErrorHandler(nullptr);
}

TEST_F(CApi, ResetAllUnloadsTheInstrumentSdkAndForgetsTheHandler) {
    Q5_RegisterErrorHandler(&RecordError);
    Q5_RegisterDeviceMessageHandler(&RecordDeviceMessage);
    ASSERT_EQ(0, Q5_SetOption("MeasurementMode", "ScanningReflectance"));
    ASSERT_TRUE(InstrumentSdkLoaded());

    EXPECT_EQ(0, Q5_SetOption("Reset", "All"));
    EXPECT_FALSE(InstrumentSdkLoaded());
    EXPECT_STREQ("SingleReflectance", q5sim_instruments_mode(0));

    float spectrum[36] = {};
    EXPECT_EQ(23, Q5_GetSpectrum(spectrum, 7));
    EXPECT_TRUE(InstrumentSdkLoaded());
    EXPECT_TRUE(ErrorCalls().empty()) << "the error handler went with the SDK object";
    // The device-message slot is the process's, not the SDK object's.
    EXPECT_EQ(77, q5sim_instruments_send_device_message(5, "hello"));
    ASSERT_EQ(1u, DeviceMessages().size());
    EXPECT_EQ(5, DeviceMessages()[0].first);
    EXPECT_EQ("hello", DeviceMessages()[0].second);

    EXPECT_EQ(0, Q5_SetOption("Reset", "Q5TAll"));
    EXPECT_FALSE(InstrumentSdkLoaded());

    // The instrument SDK's own reset failing stops nothing: its result is not the library's.
    ASSERT_EQ(0, Q5_SetOption("MeasurementMode", "ScanningReflectance"));
    q5sim_instruments_fail_next("Q5_SetOption", 20);
    EXPECT_EQ(0, Q5_SetOption("Reset", "All"));
    EXPECT_FALSE(InstrumentSdkLoaded());
    EXPECT_EQ("no error", LastError());
}

TEST_F(CApi, ResetWithAnotherValueIsTheInstrumentsOwn) {
    EXPECT_EQ(22, Q5_SetOption("Reset", "Some"));
    EXPECT_TRUE(InstrumentSdkLoaded());
}

TEST_F(CApi, DeviceMessagesReachTheHostHandler) {
    EXPECT_EQ(nullptr, Q5_RegisterDeviceMessageHandler(&RecordDeviceMessage));
    EXPECT_EQ(77, q5sim_instruments_unplug(0));
    ASSERT_EQ(1u, DeviceMessages().size());
    EXPECT_EQ(OSTREL_MESSAGE_UNPLUGGED, DeviceMessages()[0].first);
    EXPECT_EQ(q5sim_instruments_serial_number(0), DeviceMessages()[0].second);
    EXPECT_EQ(20, Q5_IsConnected());
    EXPECT_EQ(&RecordDeviceMessage, Q5_RegisterDeviceMessageHandler(nullptr));
    EXPECT_EQ(0, q5sim_instruments_send_device_message(5, "x"));
}

TEST_F(CApi, ResetAllInsideTheDeviceMessageHandlerIsRefused) {
    static int resetResult;
    static std::string resetError;
    static int connectedInside;
    resetResult = -1;
    Q5_RegisterDeviceMessageHandler([](int, const char*) {
        // Other calls work from here; the reset would unload the instrument SDK that is
        // running this message.
        connectedInside = Q5_IsConnected();
        resetResult = Q5_SetOption("Reset", "All");
        resetError = LastError();
        return 5;
    });
    ASSERT_EQ(0, Q5_IsConnected());
    EXPECT_EQ(5, q5sim_instruments_send_device_message(3, "x"));
    EXPECT_EQ(0, connectedInside);
    EXPECT_EQ(10, resetResult);
    EXPECT_EQ("Reset All refused inside the device-message handler: the instrument SDK is "
              "still running the call that leads there",
              resetError);
    EXPECT_TRUE(InstrumentSdkLoaded());
    EXPECT_EQ(0, Q5_SetOption("Reset", "All")) << "outside the handler it works";
    EXPECT_FALSE(InstrumentSdkLoaded());
}

// Objects the process loaded so far: grows by one each time the instrument SDK is loaded.
unsigned long long LoadsSoFar() {
    unsigned long long adds = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            *static_cast<unsigned long long*>(data) = info->dlpi_adds;
            return 1;
        },
        &adds);
    return adds;
}

TEST_F(CApi, ResetAllWhileAnotherThreadIsInTheDeviceMessageHandlerUnloadsAfterIt) {
    static std::atomic<bool> entered, release;
    entered = false;
    release = false;
    Q5_RegisterDeviceMessageHandler([](int, const char*) {
        entered = true;
        while (!release)
            std::this_thread::yield();
        return 6;
    });
    ASSERT_EQ(0, Q5_IsConnected());
    int delivered = 0;
    std::thread instrumentThread(
        [&] { delivered = q5sim_instruments_send_device_message(3, "x"); });
    while (!entered)
        std::this_thread::yield();
    EXPECT_EQ(0, Q5_SetOption("Reset", "All"));
    EXPECT_TRUE(InstrumentSdkLoaded()) << "the message's caller still runs";
    release = true;
    instrumentThread.join();
    EXPECT_EQ(6, delivered);

    // The next call finishes the reset: the instrument SDK is loaded afresh.
    const unsigned long long loads = LoadsSoFar();
    EXPECT_EQ(0, Q5_IsConnected());
    EXPECT_EQ(loads + 1, LoadsSoFar());
}

TEST_F(CApi, OptionTextsBelongToTheCallingThread) {
    const char* build = Q5_GetOption("Q5TBuildVersion");
    // Many other threads, all running at once, read options of their own: neither this
    // thread's text nor any of theirs changes or moves until its own thread calls again.
    constexpr int Others = 100;
    std::atomic<int> called{0};
    std::vector<std::thread> others;
    for (int i = 0; i < Others; ++i)
        others.emplace_back([&called, i] {
            const char* text = Q5_GetOption(i % 2 ? "Q5TVersion" : "Q5TMinorVersion");
            ++called;
            while (called < Others)
                std::this_thread::yield();
            EXPECT_STREQ(i % 2 ? "Version 1.1.0  Build 92  " : "1", text) << i;
        });
    for (std::thread& other : others)
        other.join();
    EXPECT_STREQ("92", build);
    EXPECT_STREQ("1", Q5_GetOption("Q5TMajorVersion"));
}

TEST_F(CApi, FailingCallsErrorSurvivesCallsFromItsHandler) {
    using HandlerBody = void (*)();
    static HandlerBody body;
    const struct {
        const char* name;
        HandlerBody body;
    } cases[] = {
        {"unregisters itself", [] { Q5_RegisterErrorHandler(nullptr); }},
        {"reads an option", [] { Q5_GetOption("Q5TVersion"); }},
        {"reads the error", [] { EXPECT_THAT(LastError(), StartsWith("Q5_GetSpectrum failed")); }},
        {"makes a failing call itself",
         [] {
             Q5_RegisterErrorHandler(nullptr);
             Q5_SetOption("", "x");
         }},
        {"resets the library", [] { Q5_SetOption("Reset", "All"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        body = c.body;
        Q5_RegisterErrorHandler([](const char*, int, const char*) { body(); });
        float spectrum[36] = {};
        EXPECT_EQ(23, Q5_GetSpectrum(spectrum, 7));
        EXPECT_EQ("Q5_GetSpectrum failed: Sample index 7 out of range (0 samples)", LastError());
        EXPECT_THAT(std::string(Q5_GetOption("ExtendedErrorInformation")),
                    StartsWith("Q5_GetSpectrum failed: Sample index 7"));
        Q5_RegisterErrorHandler(nullptr);
    }
    // Also when the handler throws after calling in.
    Q5_RegisterErrorHandler([](const char*, int code, const char*) {
        Q5_RegisterErrorHandler(nullptr);
        throw HostException(code);
    });
    float spectrum[36] = {};
    EXPECT_THROW(Q5_GetSpectrum(spectrum, 7), HostException);
    EXPECT_EQ("Q5_GetSpectrum failed: Sample index 7 out of range (0 samples)", LastError());
}

TEST_F(CApi, MeasuringAndReadingSamples) {
    EXPECT_EQ(0, Q5_IsConnected());
    EXPECT_EQ(0, Q5_TriggerMeasurement());
    EXPECT_EQ(1, Q5_GetNumberOfAvailableSamples());
    float spectrum[36] = {};
    ASSERT_EQ(0, Q5_GetSpectrum(spectrum, 0));
    EXPECT_FLOAT_EQ(0.5f, spectrum[0]);
    EXPECT_FLOAT_EQ(0.5f, spectrum[35]);

    float lab[3] = {}, expected[3] = {};
    ASSERT_EQ(0, Q5_GetTriStimulus(lab, 0));
    q5sim_spectrum_to_lab(spectrum, expected);
    EXPECT_NEAR(expected[0], lab[0], 1e-4);
    EXPECT_NEAR(76.07, lab[0], 0.05) << "a 50 % grey";
    EXPECT_NEAR(0.0, lab[1], 1e-3);

    float densities[4] = {};
    int selected = -1;
    ASSERT_EQ(0, Q5_GetDensities(densities, &selected, 0));
    for (float d : densities)
        EXPECT_NEAR(-std::log10(0.5), d, 1e-5);
    EXPECT_EQ(0, selected);
    std::vector<float> substrate = Flat(0.5f);
    ASSERT_EQ(0, Q5_SetSubstrate(substrate.data()));
    float density = 1.0f;
    ASSERT_EQ(0, Q5_GetDensity(&density, 0));
    EXPECT_NEAR(0.0, density, 1e-6);
}

TEST_F(CApi, PrivateCommandsOfTheInstrumentAreForwarded) {
    std::vector<float> a = Flat(0.25f), b = Flat(0.75f);
    float* spectra[] = {a.data(), b.data()};
    OstrelSamplesRecord samples{spectra, 2};
    EXPECT_EQ(0, Q5_Private(OSTREL_PRIVATE_SAMPLES, &samples));
    EXPECT_EQ(2, Q5_GetNumberOfAvailableSamples());
    float spectrum[36] = {};
    ASSERT_EQ(0, Q5_GetSpectrum(spectrum, 1));
    EXPECT_FLOAT_EQ(0.75f, spectrum[3]);
    EXPECT_EQ(24, Q5_Private(99, &samples));
    OstrelCorrectionRecord wrongName{1, "correction", a.data()};
    EXPECT_EQ(24, Q5_Private(OSTREL_PRIVATE_CORRECTION, &wrongName));
}

TEST_F(CApi, SelectingAnInstrumentBeyondTheBankEndsASearch) {
    EXPECT_EQ(0, Q5_SetOption("DeviceType", "Ostrel5"));
    EXPECT_EQ(2, Q5_IsConnected());
    EXPECT_STREQ("Ostrel5", Q5_GetOption("DeviceType"));
    EXPECT_EQ(20, Q5_TriggerMeasurement());
    EXPECT_EQ(22, Q5_SetOption("DeviceType", "Ostrich1"));
}

// With the simulated table.

TEST_F(CApi, TableOptionsOfTheSdkObject) {
    EXPECT_STREQ("yes", Q5_GetOption("Q5TConnection")) << LastError();
    EXPECT_STREQ("Q5TOstrelTable1", Q5_GetOption("Q5TDeviceType"));
    EXPECT_EQ(std::string(q5sim_instruments_serial_number(1)), Q5_GetOption("Q5TQ5SerialNumber"));
    EXPECT_EQ(0, Q5_IsTableConnected());

    EXPECT_STREQ("2", Q5_GetOption("Q5TRecognitionAlgorithm"));
    EXPECT_EQ(0, Q5_SetOption("Q5TRecognitionAlgorithm", "0"));
    EXPECT_STREQ("0", Q5_GetOption("Q5TRecognitionAlgorithm"));
    EXPECT_STREQ("no", Q5_GetOption("Recognition"));
    EXPECT_EQ(0, Q5_SetOption("Q5TRecognitionAlgorithm", "1"));
    EXPECT_STREQ("yes", Q5_GetOption("Recognition"));
    EXPECT_EQ(9, Q5_SetOption("Q5TRecognitionAlgorithm", "one"));

    EXPECT_EQ(0, Q5_SetOption("Q5TMoveSpeed", "250"));
    EXPECT_STREQ("250", Q5_GetOption("Q5TMoveSpeed"));
    EXPECT_STREQ("250", Q5_GetOption("5010")) << "the same property by its id";
    EXPECT_EQ(0, Q5_SetOption("5041", "1.5"));
    EXPECT_STREQ("1.5", Q5_GetOption("5041"));
    EXPECT_EQ(0, Q5_SetOption("Q5THoldPosition", "yes"));
    EXPECT_STREQ("yes", Q5_GetOption("Q5THoldPosition"));
    EXPECT_EQ(0, Q5_SetOption("Q5THoldPosition", "0"));
    EXPECT_STREQ("no", Q5_GetOption("Q5THoldPosition"));
}

TEST_F(CApi, HomingIsTriedOnceMore) {
    ASSERT_EQ(0, Q5_IsTableConnected()) << LastError();
    Q5_RegisterErrorHandler(&RecordError);
    const int before = q5sim_firmware_commands_received(0, "i1");
    ASSERT_EQ(0, q5sim_firmware_force_error(0, "i1", 5));
    EXPECT_EQ(0, Q5_GoToHomePosition());
    EXPECT_EQ("no error", LastError());
    EXPECT_EQ(before + 2, q5sim_firmware_commands_received(0, "i1"));
    EXPECT_TRUE(ErrorCalls().empty());

    // A failure that repeats is reported once, after the second attempt.
    ASSERT_EQ(0, q5sim_converter_unplug(0, 1));
    const int code = Q5_GoToHomePosition();
    EXPECT_NE(0, code);
    EXPECT_NE("no error", LastError());
    ASSERT_EQ(1u, ErrorCalls().size());
    EXPECT_EQ(code, ErrorCalls()[0].code);
    EXPECT_EQ("Q5_GoToHomePosition", ErrorCalls()[0].function);
    Q5_RegisterErrorHandler(nullptr);
}

TEST_F(CApi, SerialPassThroughToTheTable) {
    ASSERT_EQ(0, Q5_IsTableConnected()) << LastError();
    char query[] = ";a0";
    Q5SerialRecord write{query, 3, 0, 0, 1, nullptr};
    EXPECT_EQ(0, Q5_Private(1001, &write));
    EXPECT_EQ(0, write.failed) << write.errorText;
    ASSERT_NE(nullptr, write.errorText);
    EXPECT_STREQ("", write.errorText);

    Q5SerialRecord read{nullptr, 64, 1000, 0, 0, nullptr};
    EXPECT_EQ(0, Q5_Private(1002, &read));
    EXPECT_EQ(0, read.failed) << read.errorText;
    ASSERT_GT(read.count, 0);
    ASSERT_NE(nullptr, read.data);

    // Nothing more to read: the longest wait is cut to a minute.
    const uint64_t before = q5sim_now_ms();
    Q5SerialRecord wait{nullptr, 10, 100000, 0, 0, nullptr};
    EXPECT_EQ(0, Q5_Private(1002, &wait));
    const uint64_t waited = q5sim_now_ms() - before;
    EXPECT_GE(waited, 60000u);
    EXPECT_LT(waited, 61000u);
    EXPECT_EQ(0, wait.count);

    ASSERT_EQ(0, q5sim_converter_unplug(0, 1));
    Q5SerialRecord lost{nullptr, 10, 100, 0, 0, nullptr};
    EXPECT_EQ(0, Q5_Private(1002, &lost));
    EXPECT_NE(0, reinterpret_cast<unsigned char*>(&lost.failed)[0]);
    EXPECT_STRNE("", lost.errorText);
    EXPECT_EQ("no error", LastError());
}

} // namespace
