#include "Utilities/Tools/HexStringHelper.h"
#include "Utilities/Exceptions/Exceptions.h"

#include <gtest/gtest.h>

using Varneth::Utilities::Exceptions::RuntimeException;
using Hex = Varneth::Utilities::Tools::HexStringHelper;

TEST(HexStringHelper, WritesFixedWidthLowerCaseAndKeepsLowDigits) {
    EXPECT_EQ(Hex::ToHexString(uint8_t(0x05), 2), "05");
    EXPECT_EQ(Hex::ToHexString(uint16_t(1000), 4), "03e8");
    EXPECT_EQ(Hex::ToHexString(uint32_t(0x1F), 4), "001f");
    EXPECT_EQ(Hex::ToHexString(uint32_t(0x1F3), 2), "f3");
    EXPECT_EQ(Hex::ToHexString(int32_t(-10), 4), "fff6");
    EXPECT_EQ(Hex::ToHexString(int32_t(-1), 8), "ffffffff");
    EXPECT_EQ(Hex::ToHexString(int32_t(-1), 2), "ff");
    EXPECT_EQ(Hex::ToHexString(uint32_t(0xABCDEF01), 8), "abcdef01");
    EXPECT_EQ(Hex::ToHexString(uint16_t(7), 0), "");
    EXPECT_EQ(Hex::ToHexString(Hex::ByteBlock{0x0A, 0x1B, 0xFF}), "0a1bff");
    EXPECT_EQ(Hex::ToHexString(Hex::ByteBlock{}), "");
}

TEST(HexStringHelper, ReadsEitherCaseOddLengthAndSignedForms) {
    EXPECT_EQ(Hex::ShortFromHexString("03e8"), 1000);
    EXPECT_EQ(Hex::ShortFromHexString("3e8"), 1000);
    EXPECT_EQ(Hex::LongFromHexString("03E8"), 1000u);
    EXPECT_EQ(Hex::LongFromHexString(""), 0u);
    EXPECT_EQ(Hex::LongFromHexString("abc"), 0xabcu);
    EXPECT_EQ(Hex::LongFromHexString("ffffffff"), 0xffffffffu);
    EXPECT_EQ(Hex::SignedLongFromHexString("fffffff6"), -10);
    EXPECT_EQ(Hex::SignedShortFromHexString("fffe"), -2);
    EXPECT_EQ(Hex::SignedShortFromHexString("8000"), -32768);
    EXPECT_EQ(Hex::ShortFromHexString("ffff"), 65535);
    EXPECT_EQ(Hex::CharFromHexString("3F"), 0x3F);
}

TEST(HexStringHelper, ByteBlocksRoundTripAndOddLengthFails) {
    EXPECT_EQ(Hex::ByteBlockFromHexString("0a1b2c"), (Hex::ByteBlock{0x0A, 0x1B, 0x2C}));
    EXPECT_TRUE(Hex::ByteBlockFromHexString("").empty());
    try {
        Hex::ByteBlockFromHexString("abc");
        FAIL();
    } catch (const RuntimeException& e) {
        EXPECT_STREQ(e.what(), "Hex String contains odd number of digits!");
        EXPECT_GE(e.Trace().size(), 2u);
    }
    for (uint32_t value : {0u, 1u, 0x7fu, 0x1234u, 0xdeadbeefu})
        EXPECT_EQ(Hex::LongFromHexString(Hex::ToHexString(value, 8)), value);
}
