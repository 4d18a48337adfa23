#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Exceptions/Exceptions.h"
#include "q5TableExceptions.h"

#include <gtest/gtest.h>

#include <ios>
#include <new>

using namespace Varneth::Utilities::Exceptions;

namespace {

void Thrower() {
    Q5_TRY
    throw PositionNotReachedException("Maximum accuracy exceeded.", Q5_HERE("Thrower"));
    Q5_CATCH("Test::Thrower")
}

void Caller() {
    Q5_TRY
    Thrower();
    Q5_CATCH("Test::Caller")
}

template <class E>
void ThrowThroughGuard(E e) {
    Q5_TRY
    throw e;
    Q5_CATCH("Test::Guarded")
}

} // namespace

TEST(Guard, TraceGrowsOneEntryPerGuardOldestFirst) {
    try {
        Caller();
        FAIL() << "nothing thrown";
    } catch (const PositionNotReachedException& e) {
        ASSERT_EQ(e.Trace().size(), 3u);
        EXPECT_EQ(e.Trace()[0].rfind("::Thrower(): tests/foundation/GuardTest.cpp:", 0), 0u)
            << e.Trace()[0];
        EXPECT_EQ(e.Trace()[1].rfind("::Test::Thrower(): ", 0), 0u);
        EXPECT_EQ(e.Trace()[2].rfind("::Test::Caller(): ", 0), 0u);
        const std::string text = e.TraceText();
        EXPECT_EQ(text.substr(0, 1), "\t");
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
        EXPECT_STREQ(e.what(), "Maximum accuracy exceeded.");
    }
}

TEST(Guard, StandardExceptionsBecomeTheirAdapters) {
    try {
        ThrowThroughGuard(std::bad_alloc());
    } catch (const BadAllocException& e) {
        EXPECT_STREQ(e.what(), std::bad_alloc().what());
        ASSERT_EQ(e.Trace().size(), 1u);
    }
    try {
        ThrowThroughGuard(std::invalid_argument("bad"));
    } catch (const InvalidArgumentException& e) {
        EXPECT_STREQ(e.what(), "bad");
    }
}

TEST(Guard, OtherStandardExceptionsBecomeRuntimeExceptionsNamedByType) {
    try {
        ThrowThroughGuard(std::ios_base::failure("stream"));
        FAIL();
    } catch (const RuntimeException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("std::ios_base::failure", 0), 0u) << e.what();
    }
}

TEST(Guard, AnythingElseIsAnUnknownException) {
    try {
        ThrowThroughGuard(42);
        FAIL();
    } catch (const RuntimeException& e) {
        EXPECT_STREQ(e.what(), "unkown exception caught");
    }
}
