// SPDX-License-Identifier: MIT
#include "CallFrame.h"
#include "q5TableExceptions.h"
#include "q5sim.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

using namespace Varneth::DeviceDriver::Q5T;
using namespace Varneth::Utilities::Exceptions;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

struct MappingCase {
    const char* name;
    std::function<void()> thrower;
    int code;
    const char* typeName; ///< of the exception the stored error was made from; "" for none
};

template <class E>
std::function<void()> Throw(const char* message = "failure") {
    return [message] { throw E(message, "::thrower(): here.cpp:1"); };
}

// What the outer guard stores for each class, most specific classes first.
const std::vector<MappingCase>& MappingCases() {
    static const std::vector<MappingCase> cases = {
        {"PositionNotReached", Throw<PositionNotReachedException>(), 101,
         "PositionNotReachedException"},
        {"IllegalPosition", Throw<IllegalPositionException>(), 102, "IllegalPositionException"},
        {"GeneralCommunication", Throw<GeneralCommunicationException>(), 2,
         "GeneralCommunicationException"},
        {"CommunicationTimeout", Throw<CommunicationTimeoutException>(), 1,
         "CommunicationTimeoutException"},
        {"CommunicationData", Throw<CommunicationDataException>(), 1, "CommunicationDataException"},
        {"DeviceError", Throw<DeviceErrorException>(), 1, "DeviceErrorException"},
        {"NotConnected", Throw<Q5NotConnectedException>(), 100, "Q5NotConnectedException"},
        {"CalibrationFailed", Throw<Q5CalibrationFailedException>(), 3,
         "Q5CalibrationFailedException"},
        {"WhiteBase", Throw<WhiteBaseException>(), 103, "WhiteBaseException"},
        {"EEProm", Throw<EEPromException>(), 1, "EEPromException"},
        {"Library", Throw<Q5LibraryException>(), 104, "Q5LibraryException"},
        {"Resource", Throw<ResourceException>(), 10,
         "Varneth::Utilities::Exceptions::ResourceException"},
        {"ResourceNotAvailable", Throw<ResourceNotAvailableException>(), 10,
         "Varneth::Utilities::Exceptions::ResourceNotAvailableException"},
        {"SDKErrorKeepsItsCode", [] { throw SDKError(4711, "own", "::x(): y.cpp:2"); }, 4711, ""},
    };
    return cases;
}

TEST(CallFrameMapping, TableAndResourceFailuresByClass) {
    for (const MappingCase& c : MappingCases()) {
        SCOPED_TRACE(c.name);
        try {
            c.thrower();
        } catch (...) {
            const SDKError error = MapCurrentException();
            EXPECT_EQ(c.code, error.Code());
            EXPECT_EQ(c.typeName, error.ExceptionTypeName());
            EXPECT_FALSE(error.Trace().empty());
            EXPECT_THAT(error.ExtendedDescription(), HasSubstr("\t::"));
        }
    }
}

TEST(CallFrameMapping, OtherFailuresAreCodeNineWithoutTrace) {
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {Throw<ScanException>("scan"), "scan\nScanException\n"},
        {Throw<FirmwareException>("fw"), "fw\nFirmwareException\n"},
        {Throw<ProperyDataException>("pd"), "pd\nProperyDataException\n"},
        {Throw<TableException>("t"), "t\nTableException\n"},
        {Throw<CommunicationException>("c"), "c\nCommunicationException\n"},
        {Throw<InvalidArgumentException>("ia"),
         "ia\nVarneth::Utilities::Exceptions::InvalidArgumentException\n"},
        {[] { throw std::bad_alloc(); }, "std::bad_alloc\nstd::bad_alloc\n"},
        {[] { throw 42; }, "Unknown Exception occured"},
    };
    for (const auto& [thrower, message] : cases) {
        SCOPED_TRACE(message);
        try {
            thrower();
        } catch (...) {
            const SDKError error = MapCurrentException();
            EXPECT_EQ(9, error.Code());
            EXPECT_EQ(message, error.what());
            EXPECT_EQ("", error.ExceptionTypeName());
            EXPECT_EQ(message + "\n", error.ExtendedDescription());
        }
    }
}

// The frame over a real context (the simulated instrument SDK loaded beside).
class CallFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ContextQ5T::Release();
        q5sim_reset();
        handlerCalls().clear();
    }
    void TearDown() override { ContextQ5T::Release(); }

    struct HandlerCall {
        std::string function;
        int code;
        std::string message;
    };
    static std::vector<HandlerCall>& handlerCalls() {
        static std::vector<HandlerCall> calls;
        return calls;
    }
    static void Q5_CALL Record(const char* function, int code, const char* message) {
        handlerCalls().push_back({function, code, message});
    }
};

struct HostException : Q5SDK::Exception {
    int code;
    explicit HostException(int c) : code(c) {}
};

TEST_F(CallFrameTest, FailureStoresErrorCallsHandlerAndGivesFailureResult) {
    ContextQ5T::Get().SDK().Q5_RegisterErrorHandler(&Record);
    const int result = RunExport(
        Q5_EXPORT_SITE("Q5_Scan"),
        [](ContextQ5T&) -> int {
            throw IllegalPositionException("outside", Q5_HERE("Varneth::Thrower"));
        },
        StoredCode);
    EXPECT_EQ(102, result);
    const SDKError& stored = StoredLastError();
    EXPECT_EQ(102, stored.Code());
    EXPECT_STREQ("outside", stored.what());
    ASSERT_EQ(2u, stored.Trace().size());
    EXPECT_THAT(stored.Trace()[0], StartsWith("::Varneth::Thrower(): "));
    EXPECT_THAT(stored.Trace()[1], StartsWith("::Q5_Scan(): tests/sdk/CallFrameTest.cpp:"));
    ASSERT_EQ(1u, handlerCalls().size());
    EXPECT_EQ("Q5_Scan", handlerCalls()[0].function);
    EXPECT_EQ(102, handlerCalls()[0].code);
    EXPECT_EQ("outside", handlerCalls()[0].message);
}

TEST_F(CallFrameTest, EveryCallStartsWithNoError) {
    RunExport(
        Q5_EXPORT_SITE("Q5_Calibrate"),
        [](ContextQ5T&) -> int { throw ResourceException("r", ""); }, StoredCode);
    ASSERT_EQ(10, StoredLastError().Code());
    const int result = RunExport(
        Q5_EXPORT_SITE("Q5_Calibrate"),
        [](ContextQ5T& context) { return context.SDK().GetLastError().Code(); }, StoredCode);
    EXPECT_EQ(0, result);
    EXPECT_STREQ("no error", StoredLastError().what());
}

TEST_F(CallFrameTest, HostExceptionFromHandlerReachesTheHostOthersAreSwallowed) {
    ContextQ5T::Get().SDK().Q5_RegisterErrorHandler(
        [](const char*, int code, const char*) { throw HostException(code); });
    try {
        RunExport(
            Q5_EXPORT_SITE("Q5_Calibrate"),
            [](ContextQ5T&) -> int { throw WhiteBaseException("w", ""); }, StoredCode);
        ADD_FAILURE() << "the host's exception did not arrive";
    } catch (const HostException& e) {
        EXPECT_EQ(103, e.code);
    }

    ContextQ5T::Get().SDK().Q5_RegisterErrorHandler(
        [](const char*, int, const char*) { throw std::runtime_error("host bug"); });
    const int result = RunExport(
        Q5_EXPORT_SITE("Q5_Calibrate"),
        [](ContextQ5T&) -> int { throw WhiteBaseException("w", ""); }, StoredCode);
    EXPECT_EQ(103, result);
    EXPECT_EQ(103, StoredLastError().Code());
}

TEST_F(CallFrameTest, SdkErrorThrownByHandlerReachesTheHostUnchanged) {
    ContextQ5T::Get().SDK().Q5_RegisterErrorHandler(
        [](const char*, int code, const char*) { throw SDKError(code + 1, "from the host", ""); });
    try {
        RunExport(
            Q5_EXPORT_SITE("Q5_Calibrate"),
            [](ContextQ5T&) -> int { throw Q5CalibrationFailedException("c", ""); }, StoredCode);
        ADD_FAILURE() << "the host's exception did not arrive";
    } catch (const SDKError& e) {
        EXPECT_EQ(4, e.Code());
        EXPECT_STREQ("from the host", e.what());
        EXPECT_EQ(1u, e.Trace().size()) << "no location added on its way to the host";
    }
}

} // namespace
