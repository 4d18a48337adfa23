// SPDX-License-Identifier: MIT
// A MinGW host with the shared GCC runtime over q5table_sim.dll: its error handler's
// Q5SDK::Exception crosses the DLL and reaches it, other exceptions of the handler are
// swallowed, and the library's own failures, inside the DLL and through the instrument
// SDK's error handler, keep working in such a process.
#include "q5table.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct HostException : Q5SDK::Exception {
    explicit HostException(int c) : code(c) {}
    int code;
};

std::vector<int>& Codes() {
    static std::vector<int> codes;
    return codes;
}

void Q5_CALL Throwing(const char*, int code, const char*) {
    throw HostException(code);
}

void Q5_CALL Recording(const char*, int code, const char*) {
    Codes().push_back(code);
}

class HostHandler : public ::testing::Test {
protected:
    void SetUp() override {
        Q5_SetOption("Reset", "All");
        Codes().clear();
    }
    void TearDown() override { Q5_RegisterErrorHandler(nullptr); }
};

TEST_F(HostHandler, QSdkExceptionReachesTheHost) {
    Q5_RegisterErrorHandler(&Throwing);
    for (int round = 0; round < 2; ++round) {
        try {
            Q5_GetSpectrum(nullptr, 0);
            ADD_FAILURE() << "the handler's exception did not arrive";
        } catch (const HostException& e) {
            EXPECT_EQ(Q5_ERROR_PARAMETER, e.code);
        }
    }
    // The failure was stored before the handler ran.
    EXPECT_STREQ("parameter must not be null", Q5_GetOption("LastError"));
}

TEST_F(HostHandler, OtherExceptionsOfTheHandlerAreSwallowed) {
    Q5_RegisterErrorHandler([](const char*, int, const char*) { throw std::runtime_error("x"); });
    EXPECT_EQ(Q5_ERROR_PARAMETER, Q5_GetSpectrum(nullptr, 0));
    Q5_RegisterErrorHandler([](const char*, int, const char*) { throw 5; });
    EXPECT_EQ(Q5_ERROR_PARAMETER, Q5_GetSpectrum(nullptr, 0));
}

TEST_F(HostHandler, FailuresInsideTheLibrariesStillArriveAsCodes) {
    Q5_RegisterErrorHandler(&Recording);
    EXPECT_EQ(Q5_ERROR_PARAMETER, Q5_SetOption("", "x"));
    // Raised by the library's handler inside the instrument SDK's failing call.
    float spectrum[36] = {};
    const int code = Q5_GetSpectrum(spectrum, 99);
    EXPECT_NE(0, code);
    EXPECT_EQ((std::vector<int>{Q5_ERROR_PARAMETER, code}), Codes());
    EXPECT_NE(std::string(), Q5_GetOption("LastError"));
}

} // namespace
