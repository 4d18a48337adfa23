// SPDX-License-Identifier: MIT
#include "DeviceDriver/Generic/Utilities/EndianConversion.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using Varneth::DeviceDriver::Generic::Utilities::EndianConversion;
using Word = std::array<uint8_t, 4>;

TEST(EndianConversion, LongsInBothOrders) {
    struct Case {
        int32_t value;
        Word little;
    };
    const Case cases[] = {
        {0x04030201, {1, 2, 3, 4}},
        {-1, {0xFF, 0xFF, 0xFF, 0xFF}},
        {INT32_MIN, {0, 0, 0, 0x80}},
        {0x7F00FF80, {0x80, 0xFF, 0x00, 0x7F}},
    };
    for (const Case& c : cases) {
        const Word big = {c.little[3], c.little[2], c.little[1], c.little[0]};
        EXPECT_EQ(EndianConversion::ByteArrayToLong(c.little.data(), false), c.value);
        EXPECT_EQ(EndianConversion::ByteArrayToLong(big.data(), true), c.value);
        Word out{};
        EndianConversion::LongToByteArray(c.value, out.data(), false);
        EXPECT_EQ(out, c.little);
        EndianConversion::LongToByteArray(c.value, out.data(), true);
        EXPECT_EQ(out, big);
    }
    const Word bytes = {1, 2, 3, 4};
    EXPECT_EQ(EndianConversion::ByteArrayToLong(bytes.data(), false), 0x04030201);
    EXPECT_EQ(EndianConversion::ByteArrayToLong(bytes.data(), true), 0x01020304);
}

TEST(EndianConversion, FloatsKeepTheirBitPattern) {
    struct Case {
        uint32_t pattern;
        Word big;
    };
    // 1.0, -0.0, a quiet NaN with payload, the smallest subnormal
    const Case cases[] = {
        {0x3F800000u, {0x3F, 0x80, 0x00, 0x00}},
        {0x80000000u, {0x80, 0x00, 0x00, 0x00}},
        {0x7FC12345u, {0x7F, 0xC1, 0x23, 0x45}},
        {0x00000001u, {0x00, 0x00, 0x00, 0x01}},
    };
    for (const Case& c : cases) {
        float value;
        std::memcpy(&value, &c.pattern, sizeof value);
        Word out{};
        EndianConversion::FloatToByteArray(value, out.data(), true);
        EXPECT_EQ(out, c.big);
        EndianConversion::FloatToByteArray(value, out.data(), false);
        EXPECT_EQ(out, (Word{c.big[3], c.big[2], c.big[1], c.big[0]}));
        for (bool bigEndian : {false, true}) {
            const Word& source = bigEndian ? c.big : out;
            const float back = EndianConversion::ByteArrayToFloat(source.data(), bigEndian);
            uint32_t backPattern;
            std::memcpy(&backPattern, &back, sizeof backPattern);
            EXPECT_EQ(backPattern, c.pattern) << std::hex << c.pattern;
        }
    }
}

TEST(EndianConversion, ShortsWriteTwoBytesOnly) {
    std::array<uint8_t, 3> out = {0xAA, 0xAA, 0xAA};
    EndianConversion::ShortToByteArray(0x1234, out.data(), false);
    EXPECT_EQ(out, (std::array<uint8_t, 3>{0x34, 0x12, 0xAA}));
    EndianConversion::ShortToByteArray(0xFE01, out.data(), true);
    EXPECT_EQ(out, (std::array<uint8_t, 3>{0xFE, 0x01, 0xAA}));
}
