// SPDX-License-Identifier: MIT
#include "DeviceDriver/Generic/Configuration/Properties.h"
#include "Utilities/Exceptions/Exceptions.h"

#include <gtest/gtest.h>

#include <cstring>

using Varneth::DeviceDriver::Generic::Configuration::Properties;
using Varneth::DeviceDriver::Generic::Configuration::Property;
using Varneth::Utilities::Exceptions::ResourceException;
using Varneth::Utilities::Exceptions::RuntimeException;
using Bytes = std::vector<uint8_t>;

namespace {

// {7: long 1; 9: two floats}
Properties SmallSet() {
    Properties set;
    set.SetProperty(7, Property(int32_t{1}));
    set.SetProperty(9, Property(std::vector<float>{1.0f, -2.0f}));
    return set;
}

} // namespace

TEST(Properties, ReplacesInPlaceAndAppendsNewIds) {
    Properties set;
    set.SetProperty(5030, Property(int32_t{1}));
    set.SetProperty(3, Property(2.0f));
    set.SetProperty(65535, Property(std::vector<int32_t>{4}));
    set.SetProperty(3, Property(std::vector<int32_t>{8, 9}));
    EXPECT_EQ(set.GetPropertyKeys(), (std::vector<uint16_t>{5030, 3, 65535}));
    EXPECT_EQ(set.GetItemCount(), 3u);
    EXPECT_EQ(set.GetProperty(3), Property(std::vector<int32_t>{8, 9}));

    set.SetProperty(0, Property(int32_t{0}));
    EXPECT_EQ(set.GetPropertyKeys().back(), 0u);
    EXPECT_TRUE(set.Contains(0));
    EXPECT_TRUE(set.Contains(65535));
    EXPECT_FALSE(set.Contains(4));
}

TEST(Properties, AbsentIdFailsWithItsDecimalText) {
    const Properties set = SmallSet();
    for (uint16_t id : {uint16_t{0}, uint16_t{8}, uint16_t{5201}, uint16_t{65535}}) {
        try {
            set.GetProperty(id);
            FAIL() << "nothing thrown for " << id;
        } catch (const ResourceException& e) {
            EXPECT_EQ(std::string(e.what()), "id " + std::to_string(id) + " doesn't exist");
            EXPECT_NE(e.TraceText().find(
                          "Varneth::DeviceDriver::Generic::Configuration::Properties::GetProperty"),
                      std::string::npos);
        }
    }
}

TEST(Properties, CopiesAreIndependent) {
    Properties original = SmallSet();
    Properties copy = original;
    copy.SetProperty(7, Property(int32_t{2}));
    copy.SetProperty(10, Property(int32_t{3}));
    EXPECT_EQ(original.GetProperty(7).AsLong(), 1);
    EXPECT_FALSE(original.Contains(10));
    original = copy;
    EXPECT_EQ(original.GetPropertyKeys(), (std::vector<uint16_t>{7, 9, 10}));
}

TEST(Properties, SizeWithAndWithoutIds) {
    Properties set;
    EXPECT_EQ(set.SizeOf(false), 0u);
    set.SetProperty(1, Property(int32_t{5}));
    set.SetProperty(2, Property(std::vector<float>(36, 1.0f)));
    EXPECT_EQ(set.SizeOf(false), 152u);
    EXPECT_EQ(set.SizeOf(true), 148u);
    set.SetProperty(3, Property());
    EXPECT_EQ(set.SizeOf(false), 154u);
    EXPECT_EQ(set.SizeOf(true), 148u);
}

TEST(Properties, DumpByteForByte) {
    const Properties set = SmallSet();
    struct Case {
        bool withoutIds;
        bool bigEndian;
        Bytes expected;
    };
    const Case cases[] = {
        {false,
         false,
         {0x07, 0x00, 0x01, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00,
          0xC0}},
        {false,
         true,
         {0x00, 0x07, 0x00, 0x00, 0x00, 0x01, 0x00, 0x09, 0x3F, 0x80, 0x00, 0x00, 0xC0, 0x00, 0x00,
          0x00}},
        {true, false, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0}},
        {true, true, {0x00, 0x00, 0x00, 0x01, 0x3F, 0x80, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        // One spare byte past the needed size shows that nothing is written beyond it.
        Bytes target(c.expected.size() + 1, 0xAA);
        set.Dump(target.data(), target.data() + target.size(), c.withoutIds, c.bigEndian);
        EXPECT_EQ(Bytes(target.begin(), target.end() - 1), c.expected)
            << c.withoutIds << c.bigEndian;
        EXPECT_EQ(target.back(), 0xAA);
    }
}

TEST(Properties, DumpIntoTooSmallTargetWritesNothing) {
    const Properties set = SmallSet();
    for (bool withoutIds : {false, true}) {
        Bytes target(set.SizeOf(withoutIds) - 1, 0xAA);
        try {
            set.Dump(target.data(), target.data() + target.size(), withoutIds, false);
            FAIL() << "nothing thrown";
        } catch (const ResourceException& e) {
            EXPECT_STREQ(e.what(), "Configuration data dump target too small");
        }
        EXPECT_EQ(target, Bytes(target.size(), 0xAA));
    }
    // A reversed range holds nothing.
    Bytes target(32, 0xAA);
    EXPECT_THROW(set.Dump(target.data() + 16, target.data(), false, false), ResourceException);
    EXPECT_EQ(target, Bytes(32, 0xAA));
}

TEST(Properties, DumpOfAnUndefinedValueFailsAndLeavesTheTargetAlone) {
    Properties set = SmallSet();
    set.SetProperty(11, Property());
    Bytes target(64, 0xAA);
    try {
        set.Dump(target.data(), target.data() + target.size(), false, false);
        FAIL() << "nothing thrown";
    } catch (const RuntimeException& e) {
        EXPECT_STREQ(e.what(), "Invalid configuration data type.");
    }
    EXPECT_EQ(target, Bytes(64, 0xAA));
}

TEST(Properties, EmptySetDumpsIntoAnEmptyRange) {
    const Properties set;
    EXPECT_NO_THROW(set.Dump(nullptr, nullptr, false, true));
}
