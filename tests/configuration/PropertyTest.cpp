// SPDX-License-Identifier: MIT
#include "DeviceDriver/Generic/Configuration/Property.h"
#include "Utilities/Exceptions/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Varneth::DeviceDriver::Generic::Configuration::Property;
using Varneth::Utilities::Exceptions::OutOfRangeException;
using Varneth::Utilities::Exceptions::RuntimeException;
using Bytes = std::vector<uint8_t>;

TEST(Property, ConstructorsSetTypeAndOnlyTheNamedVector) {
    const Property undefined;
    EXPECT_EQ(undefined.GetType(), -1);
    EXPECT_EQ(undefined.SizeOf(), 0u);

    const Property oneLong(int32_t{-7});
    EXPECT_EQ(oneLong.GetType(), 0);
    EXPECT_EQ(oneLong.AsLongVector(), std::vector<int32_t>{-7});
    EXPECT_TRUE(oneLong.AsFloatVector().empty());

    const Property longs(std::vector<int32_t>{1, 2, 3});
    EXPECT_EQ(longs.GetType(), 1);
    EXPECT_EQ(longs.SizeOf(), 12u);

    const Property oneFloat(2.5f);
    EXPECT_EQ(oneFloat.GetType(), 2);
    EXPECT_EQ(oneFloat.AsFloat(), 2.5f);
    EXPECT_TRUE(oneFloat.AsLongVector().empty());

    const Property floats(std::vector<float>(36, 0.5f));
    EXPECT_EQ(floats.GetType(), 3);
    EXPECT_EQ(floats.SizeOf(), 144u);

    EXPECT_EQ(Property(std::vector<int32_t>{}).SizeOf(), 0u);
}

TEST(Property, AssignChangesTypeAndEmptiesTheOtherVector) {
    Property value(std::vector<int32_t>{4, 5});
    value.Assign(1.25f);
    EXPECT_EQ(value.GetType(), 2);
    EXPECT_TRUE(value.AsLongVector().empty());
    EXPECT_EQ(value.AsFloatVector(), std::vector<float>{1.25f});

    value.Assign(int32_t{9});
    EXPECT_EQ(value.GetType(), 0);
    EXPECT_TRUE(value.AsFloatVector().empty());
    EXPECT_EQ(value.AsLong(), 9);

    value.Assign(std::vector<float>{1.f, 2.f});
    EXPECT_EQ(value.GetType(), 3);
    EXPECT_EQ(value.SizeOf(), 8u);
    EXPECT_TRUE(value.AsLongVector().empty());

    value.Assign(std::vector<int32_t>{7});
    EXPECT_EQ(value.GetType(), 1);
    EXPECT_TRUE(value.AsFloatVector().empty());
}

TEST(Property, ByteFormsInBothOrders) {
    struct Case {
        Property value;
        Bytes little;
        Bytes big;
    };
    const Case cases[] = {
        {Property(int32_t{0x01020304}), {4, 3, 2, 1}, {1, 2, 3, 4}},
        {Property(int32_t{-2}), {0xFE, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFE}},
        {Property(1.0f), {0x00, 0x00, 0x80, 0x3F}, {0x3F, 0x80, 0x00, 0x00}},
        {Property(std::vector<int32_t>{1, 0x7FFFFFFF}),
         {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F},
         {0, 0, 0, 1, 0x7F, 0xFF, 0xFF, 0xFF}},
        {Property(std::vector<float>{-2.0f, 0.1f}),
         {0x00, 0x00, 0x00, 0xC0, 0xCD, 0xCC, 0xCC, 0x3D},
         {0xC0, 0x00, 0x00, 0x00, 0x3D, 0xCC, 0xCC, 0xCD}},
        {Property(std::vector<float>{}), {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.AsByteVector(false), c.little) << "type " << c.value.GetType();
        EXPECT_EQ(c.value.AsByteVector(true), c.big) << "type " << c.value.GetType();
        EXPECT_EQ(c.value.AsByteVector(false).size(), c.value.SizeOf());
    }
}

TEST(Property, UndefinedHasNoByteForm) {
    try {
        Property().AsByteVector(false);
        FAIL() << "nothing thrown";
    } catch (const RuntimeException& e) {
        EXPECT_STREQ(e.what(), "Invalid configuration data type.");
        ASSERT_FALSE(e.Trace().empty());
        EXPECT_NE(e.Trace().back().find(
                      "Varneth::DeviceDriver::Generic::Configuration::Property::AsByteVector"),
                  std::string::npos);
    }
}

TEST(Property, EmptyVectorIsNotReadPastItsEnd) {
    EXPECT_THROW(Property().AsLong(), OutOfRangeException);
    EXPECT_THROW(Property(3.0f).AsLong(), OutOfRangeException);
    EXPECT_THROW(Property(int32_t{3}).AsFloat(), OutOfRangeException);
}

TEST(Property, EqualityComparesTypeAndFloatBits) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Property(nan), Property(nan));
    EXPECT_NE(Property(0.0f), Property(-0.0f));
    EXPECT_NE(Property(std::vector<int32_t>{1}), Property(int32_t{1}));
    EXPECT_NE(Property(std::vector<float>{}), Property(std::vector<int32_t>{}));
    EXPECT_EQ(Property(std::vector<float>{1.f, 2.f}), Property(std::vector<float>{1.f, 2.f}));
    EXPECT_NE(Property(std::vector<float>{1.f, 2.f}), Property(std::vector<float>{1.f}));
}
