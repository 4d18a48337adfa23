// SPDX-License-Identifier: MIT
#include "Utilities/Tools/HexStringHelper.h"
#include "Utilities/Exceptions/Exceptions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

using Varneth::Utilities::Exceptions::RuntimeException;
using Hex = Varneth::Utilities::Tools::HexStringHelper;

namespace {

struct WriteCase {
    const char* what;
    std::string text;
    const char* expected;
};

struct ReadCase {
    const char* what;
    int64_t value;
    int64_t expected;
};

template <class T>
void ExpectRoundTripAtFullWidth() {
    const uint32_t width = 2 * sizeof(T);
    for (T value :
         {std::numeric_limits<T>::min(), T(0), T(1), T(0x5a), std::numeric_limits<T>::max()}) {
        const std::string text = Hex::ToHexStringImpl<T>(value, width);
        EXPECT_EQ(text.size(), width);
        EXPECT_EQ(Hex::HexStringToImpl<T>(text), value) << text;
    }
}

} // namespace

TEST(HexStringHelper, WritesFixedWidthLowerCaseDigitsAtEveryWidth) {
    const WriteCase cases[] = {
        {"8-bit", Hex::ToHexString(uint8_t(0x05), 2), "05"},
        {"8-bit widened", Hex::ToHexString(uint8_t(0xab), 4), "00ab"},
        {"8-bit cut", Hex::ToHexString(uint8_t(0xab), 1), "b"},
        {"16-bit", Hex::ToHexString(uint16_t(1000), 4), "03e8"},
        {"16-bit max wide", Hex::ToHexString(uint16_t(0xffff), 6), "00ffff"},
        {"16-bit cut", Hex::ToHexString(uint16_t(0x1234), 2), "34"},
        {"width 0", Hex::ToHexString(uint16_t(7), 0), ""},
        {"32-bit", Hex::ToHexString(uint32_t(0x1f), 4), "001f"},
        {"32-bit cut", Hex::ToHexString(uint32_t(0x1f3), 2), "f3"},
        {"32-bit lower case", Hex::ToHexString(uint32_t(0xabcdef01), 8), "abcdef01"},
        {"32-bit zero", Hex::ToHexString(uint32_t(0), 3), "000"},
        {"32-bit wider than type", Hex::ToHexString(uint32_t(0xffffffff), 10), "00ffffffff"},
        {"signed 32 -1", Hex::ToHexString(int32_t(-1), 8), "ffffffff"},
        {"signed 32 -1 cut", Hex::ToHexString(int32_t(-1), 2), "ff"},
        {"signed 32 -10", Hex::ToHexString(int32_t(-10), 4), "fff6"},
        {"signed 32 min", Hex::ToHexString(std::numeric_limits<int32_t>::min(), 8), "80000000"},
        {"signed 32 max", Hex::ToHexString(std::numeric_limits<int32_t>::max(), 8), "7fffffff"},
        {"signed 32 wider than type", Hex::ToHexString(int32_t(-1), 10), "00ffffffff"},
        {"signed 32 positive", Hex::ToHexString(int32_t(300), 4), "012c"},
        {"signed 16 template", Hex::ToHexStringImpl<int16_t>(-2, 4), "fffe"},
        {"signed 16 own width", Hex::ToHexStringImpl<int16_t>(-1, 8), "0000ffff"},
        {"signed 8 template", Hex::ToHexStringImpl<int8_t>(-1, 4), "00ff"},
        {"bytes", Hex::ToHexString(Hex::ByteBlock{0x0a, 0x1b, 0xff}), "0a1bff"},
        {"zero bytes", Hex::ToHexString(Hex::ByteBlock{0x00, 0x00}), "0000"},
        {"no bytes", Hex::ToHexString(Hex::ByteBlock{}), ""},
    };
    for (const WriteCase& c : cases)
        EXPECT_EQ(c.text, c.expected) << c.what;
}

TEST(HexStringHelper, ReadsEitherCaseOddLengthAndCutsToTheTypesWidth) {
    const ReadCase cases[] = {
        {"16-bit", Hex::ShortFromHexString("03e8"), 1000},
        {"16-bit odd length", Hex::ShortFromHexString("3e8"), 1000},
        {"16-bit one digit", Hex::ShortFromHexString("f"), 15},
        {"16-bit all ones", Hex::ShortFromHexString("ffff"), 65535},
        {"16-bit cut", Hex::ShortFromHexString("12345"), 0x2345},
        {"32-bit upper case", Hex::LongFromHexString("03E8"), 1000},
        {"32-bit mixed case", Hex::LongFromHexString("aBcD"), 0xabcd},
        {"32-bit empty", Hex::LongFromHexString(""), 0},
        {"32-bit odd", Hex::LongFromHexString("abc"), 0xabc},
        {"32-bit all ones", Hex::LongFromHexString("ffffffff"), 0xffffffff},
        {"32-bit cut", Hex::LongFromHexString("1234567890abcdef1234"), 0xcdef1234},
        {"signed 32", Hex::SignedLongFromHexString("fffffff6"), -10},
        {"signed 32 min", Hex::SignedLongFromHexString("80000000"), -2147483648LL},
        {"signed 32 short text", Hex::SignedLongFromHexString("ffff"), 65535},
        {"signed 16", Hex::SignedShortFromHexString("fffe"), -2},
        {"signed 16 min", Hex::SignedShortFromHexString("8000"), -32768},
        {"signed 16 max", Hex::SignedShortFromHexString("7fff"), 32767},
        {"signed 16 cut", Hex::SignedShortFromHexString("0001fffe"), -2},
        {"signed 8 template", Hex::HexStringToImpl<int8_t>("80"), -128},
        {"8-bit", Hex::CharFromHexString("3F"), 0x3f},
        {"8-bit one digit", Hex::CharFromHexString("f"), 0x0f},
        {"8-bit keeps low byte", Hex::CharFromHexString("1ff"), 0xff},
        {"not a digit reads as 0", Hex::ShortFromHexString("1z"), 0x10},
    };
    for (const ReadCase& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.what;
}

TEST(HexStringHelper, EveryIntegerFormRoundTripsAtItsFullWidth) {
    ExpectRoundTripAtFullWidth<uint8_t>();
    ExpectRoundTripAtFullWidth<int8_t>();
    ExpectRoundTripAtFullWidth<uint16_t>();
    ExpectRoundTripAtFullWidth<int16_t>();
    ExpectRoundTripAtFullWidth<uint32_t>();
    ExpectRoundTripAtFullWidth<int32_t>();
}

TEST(HexStringHelper, ByteBlocksReadInOrderAndOddLengthFails) {
    EXPECT_EQ(Hex::ByteBlockFromHexString("0a1b2c"), (Hex::ByteBlock{0x0a, 0x1b, 0x2c}));
    EXPECT_EQ(Hex::ByteBlockFromHexString("FF00"), (Hex::ByteBlock{0xff, 0x00}));
    EXPECT_TRUE(Hex::ByteBlockFromHexString("").empty());
    const Hex::ByteBlock all = [] {
        Hex::ByteBlock block;
        for (int i = 0; i < 256; ++i)
            block.push_back(uint8_t(i));
        return block;
    }();
    EXPECT_EQ(Hex::ByteBlockFromHexString(Hex::ToHexString(all)), all);

    for (const char* odd : {"abc", "0"}) {
        try {
            Hex::ByteBlockFromHexString(odd);
            FAIL() << odd;
        } catch (const RuntimeException& e) {
            EXPECT_STREQ(e.what(), "Hex String contains odd number of digits!");
            // Raised by the operation, then passed through its own guard.
            ASSERT_EQ(e.Trace().size(), 2u);
            for (const std::string& entry : e.Trace())
                EXPECT_EQ(
                    entry.rfind(
                        "::Varneth::Utilities::Tools::HexStringHelper::ByteBlockFromHexString(): ",
                        0),
                    0u)
                    << entry;
        }
    }
}
