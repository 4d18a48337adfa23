#include "Position.h"
#include "Utilities/Exceptions/Exceptions.h"

#include <gtest/gtest.h>

using Varneth::DeviceDriver::Q5T::Position;
using Varneth::Utilities::Exceptions::CalculationProblemException;

TEST(Position, InchAndTableUnitsConvertExactly) {
    Position inch(1.0, 1.0, Position::Inch);
    inch.ConvertTo(Position::TableUnit, 0.0);
    EXPECT_EQ(inch.GetX(), 254.0);
    EXPECT_EQ(inch.GetUnit(), Position::TableUnit);
    Position table(254.0, 254.0, Position::TableUnit);
    table.ConvertTo(Position::Inch, 0.0);
    EXPECT_EQ(table.GetX(), 254.0 * 0.1 * 0.03937007874015748);
    EXPECT_EQ(table.GetX(), 1.0);
    Position user(3.0, -4.0, Position::UserDefined, 2.0);
    user.ConvertTo(Position::Millimetre, 0.0);
    EXPECT_EQ(user.GetX(), 6.0);
    EXPECT_EQ(user.GetY(), -8.0);
}

TEST(Position, FailuresLeaveThePositionUnchanged) {
    Position p(5.0, 6.0, Position::TableUnit);
    struct Case {
        int32_t unit;
        double factor;
        const char* message;
    };
    for (const Case& c :
         {Case{3, 0.0, "Unit factor is 0.0!"}, Case{7, 0.0, "Unit not defined (7)"}}) {
        try {
            p.ConvertTo(c.unit, c.factor);
            FAIL() << c.unit;
        } catch (const CalculationProblemException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(p.GetX(), 5.0);
        EXPECT_EQ(p.GetUnit(), Position::TableUnit);
    }
    EXPECT_THROW(p.SetUnit(3, 0.0), CalculationProblemException);
    EXPECT_EQ(p.GetUnit(), Position::TableUnit);
}

TEST(Position, AddingConvertsTheOtherPositionFirst) {
    Position p(5.0, 5.0, Position::TableUnit);
    p += Position(10.0, 0.0, Position::Millimetre);
    EXPECT_EQ(p.GetX(), 105.0);
    EXPECT_EQ(p.GetY(), 5.0);
    EXPECT_EQ(p.GetUnit(), Position::TableUnit);
    Position a(1.0, 1.0, Position::UserDefined, 1.0);
    a += Position(1.0, 2.0, Position::UserDefined, 2.0);
    EXPECT_EQ(a.GetX(), 3.0);
    EXPECT_EQ(a.GetY(), 5.0);
}
