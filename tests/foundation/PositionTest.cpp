// SPDX-License-Identifier: MIT
#include "Position.h"
#include "Utilities/Exceptions/Exceptions.h"

#include <gtest/gtest.h>

#include <regex>

using Varneth::DeviceDriver::Q5T::Position;
using Varneth::Utilities::Exceptions::CalculationProblemException;

namespace {

struct ConvertCase {
    const char* what;
    Position from;
    int32_t unit;
    double factor;
    double expectedX;
    double expectedY;
};

struct FailCase {
    const char* what;
    Position from;
    int32_t unit;
    double factor;
    const char* message;
};

void ExpectSame(const Position& actual, const Position& expected) {
    EXPECT_EQ(actual.GetX(), expected.GetX());
    EXPECT_EQ(actual.GetY(), expected.GetY());
    EXPECT_EQ(actual.GetUnit(), expected.GetUnit());
    EXPECT_EQ(actual.GetFactor(), expected.GetFactor());
}

} // namespace

// Expected values are the stored factors applied as multiplications in doubles; several cases
// give a different last bit when a factor is applied as a division instead.
TEST(Position, ConvertsExactlyThroughMillimetres) {
    const ConvertCase cases[] = {
        {"inch to table", Position(1.0, 2.0, Position::Inch), Position::TableUnit, 0.0, 254.0,
         508.0},
        {"table to inch", Position(254.0, 0.0, Position::TableUnit), Position::Inch, 0.0, 1.0, 0.0},
        {"table to mm", Position(3.0, 254.0, Position::TableUnit), Position::Millimetre, 0.0,
         3.0 * 0.1, 254.0 * 0.1},
        {"mm to table", Position(0.3, -2.5, Position::Millimetre), Position::TableUnit, 0.0,
         0.3 * 10.0, -25.0},
        {"mm to inch", Position(25.4, 12.7, Position::Millimetre), Position::Inch, 0.0,
         25.4 * 0.03937007874015748, 12.7 * 0.03937007874015748},
        {"inch to mm", Position(1.0, -0.5, Position::Inch), Position::Millimetre, 0.0, 25.4, -12.7},
        {"user to mm", Position(3.0, -4.0, Position::UserDefined, 2.0), Position::Millimetre, 0.0,
         6.0, -8.0},
        {"mm to user", Position(10.0, 1.0, Position::Millimetre), Position::UserDefined, 4.0, 2.5,
         0.25},
        {"user to user", Position(1.0, 3.0, Position::UserDefined, 2.0), Position::UserDefined, 0.5,
         4.0, 12.0},
        {"same unit", Position(7.5, 8.5, Position::TableUnit), Position::TableUnit, 0.0, 7.5, 8.5},
    };
    for (const ConvertCase& c : cases) {
        EXPECT_EQ(c.from.Convert(c.from.GetX(), c.unit, c.factor), c.expectedX) << c.what;
        Position p = c.from;
        p.ConvertTo(c.unit, c.factor);
        EXPECT_EQ(p.GetX(), c.expectedX) << c.what;
        EXPECT_EQ(p.GetY(), c.expectedY) << c.what;
        EXPECT_EQ(p.GetUnit(), c.unit) << c.what;
        EXPECT_EQ(p.GetFactor(), c.factor) << c.what;
    }
    // The product, not the quotient: 25.4 / 25.4 would be exactly 1.
    EXPECT_NE(Position(25.4, 0.0).Convert(25.4, Position::Inch, 0.0), 1.0);
}

TEST(Position, FailuresNameTheProblemAndLeaveThePositionUnchanged) {
    const FailCase cases[] = {
        {"zero user factor", Position(5.0, 6.0, Position::TableUnit), Position::UserDefined, 0.0,
         "Unit factor is 0.0!"},
        {"unknown target", Position(5.0, 6.0, Position::TableUnit), 7, 0.0, "Unit not defined (7)"},
        {"negative target", Position(5.0, 6.0, Position::Inch), -1, 0.0, "Unit not defined (-1)"},
        {"unknown source", Position(5.0, 6.0, 7), Position::Millimetre, 0.0,
         "Unit not defined (7)"},
    };
    for (const FailCase& c : cases) {
        Position p = c.from;
        try {
            p.ConvertTo(c.unit, c.factor);
            FAIL() << c.what;
        } catch (const CalculationProblemException& e) {
            EXPECT_STREQ(e.what(), c.message) << c.what;
            EXPECT_TRUE(std::regex_match(
                e.Trace().front(),
                std::regex(
                    R"(::Varneth::DeviceDriver::Q5T::Position::\w+\(\): /src/Position\.cpp:\d+)")))
                << e.Trace().front();
        }
        ExpectSame(p, c.from);
        EXPECT_THROW(c.from.Convert(1.0, c.unit, c.factor), CalculationProblemException) << c.what;
    }

    Position p(5.0, 6.0, Position::TableUnit);
    try {
        p.SetUnit(Position::UserDefined, 0.0);
        FAIL();
    } catch (const CalculationProblemException& e) {
        EXPECT_STREQ(e.what(), "Unit factor is 0.0!");
    }
    ExpectSame(p, Position(5.0, 6.0, Position::TableUnit));
}

TEST(Position, SetUnitRelabelsWithoutConverting) {
    Position p(5.0, 6.0, Position::TableUnit);
    p.SetUnit(Position::UserDefined, 2.0);
    ExpectSame(p, Position(5.0, 6.0, Position::UserDefined, 2.0));
    p.SetUnit(Position::Inch, 0.0);
    ExpectSame(p, Position(5.0, 6.0, Position::Inch));
}

TEST(Position, AddingConvertsTheOtherPositionWhenUnitsDiffer) {
    struct Case {
        const char* what;
        Position target;
        Position other;
        Position expected;
    };
    const Case cases[] = {
        {"mm onto table units", Position(5.0, 5.0, Position::TableUnit),
         Position(10.0, 0.0, Position::Millimetre), Position(105.0, 5.0, Position::TableUnit)},
        {"inch onto table units", Position(5.0, 5.0, Position::TableUnit),
         Position(1.0, 0.0, Position::Inch), Position(259.0, 5.0, Position::TableUnit)},
        {"same unit", Position(1.5, 2.5, Position::Inch), Position(0.5, -0.5, Position::Inch),
         Position(2.0, 2.0, Position::Inch)},
        {"user factors differ", Position(1.0, 1.0, Position::UserDefined, 1.0),
         Position(1.0, 2.0, Position::UserDefined, 2.0),
         Position(3.0, 5.0, Position::UserDefined, 1.0)},
        {"user factors equal", Position(1.0, 1.0, Position::UserDefined, 2.0),
         Position(1.0, 2.0, Position::UserDefined, 2.0),
         Position(2.0, 3.0, Position::UserDefined, 2.0)},
        {"user onto mm", Position(1.0, 1.0, Position::Millimetre),
         Position(1.0, 2.0, Position::UserDefined, 3.0), Position(4.0, 7.0, Position::Millimetre)},
    };
    for (const Case& c : cases) {
        Position p = c.target;
        p += c.other;
        SCOPED_TRACE(c.what);
        ExpectSame(p, c.expected);
    }

    Position p(5.0, 5.0, Position::TableUnit);
    EXPECT_THROW(p += Position(1.0, 1.0, 9), CalculationProblemException);
    ExpectSame(p, Position(5.0, 5.0, Position::TableUnit));
}
