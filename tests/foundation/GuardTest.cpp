// SPDX-License-Identifier: MIT
#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Exceptions/Exceptions.h"
#include "Utilities/Exceptions/Location.h"
#include "Utilities/Exceptions/TypeName.h"
#include "q5TableExceptions.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <ios>
#include <new>
#include <regex>
#include <stdexcept>
#include <string>
#include <typeinfo>

using namespace Varneth::Utilities::Exceptions;

namespace {

const char* const ThisFile = "tests/foundation/GuardTest.cpp";

void Thrower() {
    Q5_GUARD("Test::Thrower")
    throw PositionNotReachedException("Maximum accuracy exceeded.", Q5_HERE("Test::Origin"));
    Q5_CATCH()
}

void Caller() {
    Q5_GUARD("Test::Caller")
    Thrower();
    Q5_CATCH()
}

void CallersCaller() {
    Q5_GUARD("Test::CallersCaller")
    Caller();
    Q5_CATCH()
}

void Guarded(const std::function<void()>& body) {
    Q5_GUARD("Test::Guarded")
    body();
    Q5_CATCH()
}

std::string LocationPattern(const std::string& name) {
    return "::" + name + R"(\(\): tests/foundation/GuardTest\.cpp:\d+)";
}

// One of the twelve standard classes and the adapter a guard must make of it.
struct AdapterCase {
    std::string adapter;
    std::function<void()> raise;
    const std::type_info& adapterType;
    std::string message;
    // Whether the adapter is still caught as the standard class it came from.
    std::function<bool(const std::exception_ptr&)> isStandardClass;
};

template <class Adapter, class Standard>
AdapterCase Case(const Standard& original) {
    return {TypeName(typeid(Adapter)), [original] { throw original; }, typeid(Adapter),
            original.what(),
            [](const std::exception_ptr& thrown) {
                try {
                    std::rethrow_exception(thrown);
                } catch (const Standard&) {
                    return true;
                } catch (...) {
                    return false;
                }
            }};
}

} // namespace

TEST(Guard, TraceGrowsOneEntryPerGuardOldestFirstAndPrintsInThatOrder) {
    try {
        CallersCaller();
        FAIL() << "nothing thrown";
    } catch (const PositionNotReachedException& e) {
        EXPECT_STREQ(e.what(), "Maximum accuracy exceeded.");
        const auto& trace = e.Trace();
        ASSERT_EQ(trace.size(), 4u);
        const char* names[] = {"Test::Origin", "Test::Thrower", "Test::Caller",
                               "Test::CallersCaller"};
        for (size_t i = 0; i < trace.size(); ++i)
            EXPECT_TRUE(std::regex_match(trace[i], std::regex(LocationPattern(names[i]))))
                << trace[i];
        EXPECT_EQ(e.TraceText(),
                  "\t" + trace[0] + "\n\t" + trace[1] + "\n\t" + trace[2] + "\n\t" + trace[3]);
    }
}

TEST(Guard, TracePrintSkipsEmptyEntriesAndAppendsTheCause) {
    CommunicationTimeoutException earlier("Read timeout.", "::Test::Read(): x.cpp:1");
    earlier.AddLocation("::Test::Exchange(): x.cpp:2");
    RuntimeException later("Move failed", "");
    later.AddLocation("::Test::Move(): y.cpp:3");
    later.SetCause(Cause::Of(earlier));

    EXPECT_EQ(later.TraceText(), "\t::Test::Move(): y.cpp:3"
                                 "\ncaused by: CommunicationTimeoutException: Read timeout.\n"
                                 "\t::Test::Read(): x.cpp:1\n"
                                 "\t::Test::Exchange(): x.cpp:2\n");
    // The cause is a snapshot: later changes to the earlier exception do not reach it.
    earlier.AddLocation("::Test::Later(): x.cpp:4");
    EXPECT_EQ(later.GetCause().Trace().size(), 2u);
    EXPECT_TRUE(RuntimeException("m", "l").GetCause().IsEmpty());
}

TEST(Guard, EachOfTheTwelveStandardClassesBecomesItsAdapter) {
    const AdapterCase cases[] = {
        Case<LogicException>(std::logic_error("logic")),
        Case<DomainException>(std::domain_error("domain")),
        Case<InvalidArgumentException>(std::invalid_argument("argument")),
        Case<LengthException>(std::length_error("length")),
        Case<OutOfRangeException>(std::out_of_range("range")),
        Case<RuntimeException>(std::runtime_error("runtime")),
        Case<OverflowException>(std::overflow_error("overflow")),
        Case<UnderflowException>(std::underflow_error("underflow")),
        Case<RangeException>(std::range_error("range error")),
        Case<BadAllocException>(std::bad_alloc()),
        Case<BadCastException>(std::bad_cast()),
        Case<BadTypeidException>(std::bad_typeid()),
    };
    for (const AdapterCase& c : cases) {
        SCOPED_TRACE(c.adapter);
        std::exception_ptr thrown;
        try {
            Guarded(c.raise);
        } catch (...) {
            thrown = std::current_exception();
        }
        ASSERT_TRUE(thrown);
        try {
            std::rethrow_exception(thrown);
        } catch (const TraceableException& e) {
            EXPECT_TRUE(typeid(e) == c.adapterType) << TypeName(typeid(e));
            ASSERT_EQ(e.Trace().size(), 1u);
            EXPECT_TRUE(
                std::regex_match(e.Trace()[0], std::regex(LocationPattern("Test::Guarded"))))
                << e.Trace()[0];
            EXPECT_EQ(e.Description(), c.message);
            EXPECT_STREQ(dynamic_cast<const std::exception&>(e).what(), c.message.c_str());
        } catch (...) {
            ADD_FAILURE() << "not traceable";
        }
        EXPECT_TRUE(c.isStandardClass(thrown));
    }
}

TEST(Guard, OtherStandardClassesBecomeRuntimeExceptionsNamedByTheirType) {
    struct NarrowRange : std::out_of_range {
        NarrowRange() : std::out_of_range("too far") {}
    };
    const std::ios_base::failure failure("stream");
    struct Case {
        std::function<void()> raise;
        std::string message;
    } cases[] = {
        {[failure] { throw failure; }, std::string("std::ios_base::failure ") + failure.what()},
        // Exactly the standard class, not one derived from it.
        {[] { throw NarrowRange(); }, TypeName(typeid(NarrowRange)) + " too far"},
    };
    for (const Case& c : cases) {
        try {
            Guarded(c.raise);
            FAIL() << c.message;
        } catch (const TraceableException& e) {
            EXPECT_TRUE(typeid(e) == typeid(RuntimeException)) << TypeName(typeid(e));
            EXPECT_EQ(e.Description(), c.message);
            EXPECT_EQ(e.Trace().size(), 1u);
        }
    }
}

TEST(Guard, AnythingElseIsAnUnknownException) {
    try {
        Guarded([] { throw 42; });
        FAIL();
    } catch (const RuntimeException& e) {
        EXPECT_TRUE(typeid(e) == typeid(RuntimeException));
        EXPECT_STREQ(e.what(), "unkown exception caught");
        ASSERT_EQ(e.Trace().size(), 1u);
        EXPECT_TRUE(std::regex_match(e.Trace()[0], std::regex(LocationPattern("Test::Guarded"))));
    }
}

TEST(Guard, TableExceptionsKeepTheirClassThroughGuards) {
    try {
        Guarded(
            [] { Guarded([] { throw CommunicationDataException("Checksum not valid.", "l"); }); });
        FAIL();
    } catch (const CommunicationException& e) {
        EXPECT_TRUE(typeid(e) == typeid(CommunicationDataException));
        EXPECT_EQ(e.Trace().size(), 3u);
    }
}

TEST(Location, CutsTheFileAtItsLastSourceFolder) {
    struct Case {
        const char* file;
        const char* expected;
    } cases[] = {
        {"DeviceDriver/q5_ax/src/Communication/q5TableComInfo.cpp",
         "::N::F(): /src/Communication/q5TableComInfo.cpp:12"},
        {"C:\\work\\src\\DeviceDriver\\q5_ax\\src\\q5Table.cpp", "::N::F(): \\src\\q5Table.cpp:12"},
        {"a/src/b/src/c.cpp", "::N::F(): /src/c.cpp:12"},
        {ThisFile, "::N::F(): tests/foundation/GuardTest.cpp:12"},
        {"", "::N::F(): :12"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeLocation("", "N::F", c.file, 12), c.expected) << c.file;
    EXPECT_EQ(MakeLocation("", "Q5_Private", nullptr, 7), "::Q5_Private(): :7");
}
