// SPDX-License-Identifier: MIT
#include "SDKError.h"
#include "Utilities/Exceptions/Guard.h"
#include "q5TableExceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Varneth::DeviceDriver::Q5T::SDKError;
using namespace Varneth::Utilities::Exceptions;

namespace {

void Move() {
    Q5_GUARD("Test::Move")
    PositionNotReachedException failure("Maximum accuracy exceeded.", "::Test::Motors(): m.cpp:5");
    failure.SetCause(Cause(typeid(FirmwareException), {"::Test::Firmware(): f.cpp:9"}, "code 3"));
    throw failure;
    Q5_CATCH()
}

PositionNotReachedException CaughtFromMove() {
    try {
        Move();
    } catch (const PositionNotReachedException& e) {
        return e;
    }
    throw std::logic_error("Move did not fail");
}

void ExpectSameError(const SDKError& actual, const SDKError& expected) {
    EXPECT_EQ(actual.Code(), expected.Code());
    EXPECT_STREQ(actual.what(), expected.what());
    EXPECT_EQ(actual.Trace(), expected.Trace());
    EXPECT_EQ(actual.ExceptionTypeName(), expected.ExceptionTypeName());
    EXPECT_EQ(actual.GetCause().IsEmpty(), expected.GetCause().IsEmpty());
    EXPECT_STREQ(actual.GetCause().what(), expected.GetCause().what());
    EXPECT_EQ(actual.ExtendedDescription(), expected.ExtendedDescription());
}

} // namespace

TEST(SDKError, DefaultMeansNoError) {
    const SDKError none;
    EXPECT_EQ(none.Code(), 0);
    EXPECT_STREQ(none.what(), "no error");
    EXPECT_EQ(none.ExceptionTypeName(), "");
    EXPECT_EQ(none.ExtendedDescription(), "no error\n");
}

TEST(SDKError, ConstructorsSetCodeMessageAndLocation) {
    const SDKError plain(-7, "Table not connected", "::Test::Open(): o.cpp:1");
    EXPECT_EQ(plain.Code(), -7);
    EXPECT_STREQ(plain.what(), "Table not connected");
    EXPECT_EQ(plain.Trace(), std::vector<std::string>{"::Test::Open(): o.cpp:1"});
    EXPECT_EQ(plain.ExceptionTypeName(), "");
    EXPECT_EQ(plain.ExtendedDescription(), "Table not connected\n\t::Test::Open(): o.cpp:1");

    const SDKError named("Q5_SetPosition", 12, "position out of range",
                         "::Q5_SetPosition(): e.cpp:2");
    EXPECT_EQ(named.Code(), 12);
    EXPECT_STREQ(named.what(), "Q5_SetPosition failed: position out of range");
    EXPECT_EQ(named.Trace(), std::vector<std::string>{"::Q5_SetPosition(): e.cpp:2"});
}

TEST(SDKError, MadeFromAFailureKeepsItsMessageTraceCauseAndClassName) {
    const PositionNotReachedException failure = CaughtFromMove();
    ASSERT_EQ(failure.Trace().size(), 2u);

    const SDKError error(5, failure);
    EXPECT_EQ(error.Code(), 5);
    EXPECT_STREQ(error.what(), "Maximum accuracy exceeded.");
    EXPECT_EQ(error.Trace(), failure.Trace());
    EXPECT_EQ(error.ExceptionTypeName(), "PositionNotReachedException");
    EXPECT_STREQ(error.GetCause().what(), "code 3");
    EXPECT_EQ(error.ExtendedDescription(), "Maximum accuracy exceeded.\n"
                                           "PositionNotReachedException\n"
                                           "\t::Test::Motors(): m.cpp:5\n\t" +
                                               failure.Trace()[1] +
                                               "\ncaused by: FirmwareException: code 3\n"
                                               "\t::Test::Firmware(): f.cpp:9\n");
}

TEST(SDKError, CopiesAndAssignmentsKeepEveryField) {
    const SDKError original(5, CaughtFromMove());
    const SDKError copy(original);
    ExpectSameError(copy, original);
    SDKError assigned;
    assigned = original;
    ExpectSameError(assigned, original);
}

TEST(SDKError, IsCaughtAsTheHostsExceptionAndKeepsItsCodeThroughGuards) {
    try {
        Q5_GUARD("Test::Outer")
        throw SDKError(9, "busy", "::Test::Inner(): i.cpp:1");
        Q5_CATCH()
    } catch (const Q5SDK::Exception& host) {
        const auto* error = dynamic_cast<const SDKError*>(&host);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->Code(), 9);
        EXPECT_EQ(error->Trace().size(), 2u);
    }
}
