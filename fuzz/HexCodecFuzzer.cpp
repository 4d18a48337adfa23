// SPDX-License-Identifier: MIT
// The hex text codec against a model of its digit rules, and its round trips: every number
// written at its type's full width reads back unchanged, every byte block too, and reading
// any text (hex or not, any length) stays defined.
#include "Utilities/Tools/HexStringHelper.h"
#include "support/FuzzUsb.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

using q5fuzz::Require;
using Varneth::Utilities::Tools::HexStringHelper;

namespace {

bool IsHex(const std::string& text) {
    for (unsigned char c : text)
        if (!std::isxdigit(c))
            return false;
    return true;
}

// The value of the text's last `digits` hex digits: what remains of a longer text once
// the integer type cuts it to its width.
uint64_t LowDigits(const std::string& text, size_t digits) {
    const size_t from = text.size() > digits ? text.size() - digits : 0;
    uint64_t value = 0;
    for (size_t i = from; i < text.size(); ++i) {
        const char c = char(std::tolower(static_cast<unsigned char>(text[i])));
        value = value * 16 + uint64_t(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    return value;
}

// Lower-case digits of `value` (already cut to its type), right-aligned in `width` with
// '0', keeping the last `width` digits of a longer text.
std::string Written(uint64_t value, uint32_t width) {
    static const char Digits[] = "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), Digits[value % 16]);
        value /= 16;
    } while (value != 0);
    if (text.size() < width)
        text.insert(0, width - text.size(), '0');
    return text.substr(text.size() - width);
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const uint32_t width = in.ConsumeIntegralInRange<uint32_t>(0, 12);
    const uint32_t u32 = in.ConsumeIntegral<uint32_t>();
    const uint16_t u16 = in.ConsumeIntegral<uint16_t>();
    const uint8_t u8 = in.ConsumeIntegral<uint8_t>();
    const std::string text = in.ConsumeRemainingBytesAsString();

    // Writing.
    Require(HexStringHelper::ToHexString(u32, width) == Written(u32, width), "unsigned 32");
    Require(HexStringHelper::ToHexString(int32_t(u32), width) == Written(u32, width), "signed 32");
    Require(HexStringHelper::ToHexString(u16, width) == Written(u16, width), "unsigned 16");
    Require(HexStringHelper::ToHexString(u8, width) == Written(u8, width), "unsigned 8");

    // Full-width round trips.
    Require(HexStringHelper::LongFromHexString(HexStringHelper::ToHexString(u32, 8u)) == u32,
            "long round trip");
    Require(HexStringHelper::SignedLongFromHexString(
                HexStringHelper::ToHexString(int32_t(u32), 8u)) == int32_t(u32),
            "signed long round trip");
    Require(HexStringHelper::ShortFromHexString(HexStringHelper::ToHexString(u16, 4u)) == u16,
            "short round trip");
    Require(HexStringHelper::SignedShortFromHexString(HexStringHelper::ToHexString(u16, 4u)) ==
                int16_t(u16),
            "signed short round trip");
    Require(HexStringHelper::CharFromHexString(HexStringHelper::ToHexString(u8, 2u)) == u8,
            "char round trip");

    // Reading any text is defined; hex text reads as its low-order digits.
    const uint32_t asLong = HexStringHelper::LongFromHexString(text);
    const int32_t asSignedLong = HexStringHelper::SignedLongFromHexString(text);
    const uint16_t asShort = HexStringHelper::ShortFromHexString(text);
    const int16_t asSignedShort = HexStringHelper::SignedShortFromHexString(text);
    const uint8_t asChar = HexStringHelper::CharFromHexString(text);
    if (IsHex(text)) {
        Require(asLong == uint32_t(LowDigits(text, 8)), "long read");
        Require(asSignedLong == int32_t(uint32_t(LowDigits(text, 8))), "signed long read");
        Require(asShort == uint16_t(LowDigits(text, 4)), "short read");
        Require(asSignedShort == int16_t(uint16_t(LowDigits(text, 4))), "signed short read");
        Require(asChar == uint8_t(LowDigits(text, 2)), "char read");
    }

    try {
        const HexStringHelper::ByteBlock block = HexStringHelper::ByteBlockFromHexString(text);
        Require(text.size() % 2 == 0, "odd text read as a block");
        Require(block.size() == text.size() / 2, "block length");
        if (IsHex(text))
            Require(HexStringHelper::ToHexString(block) == Lower(text), "block round trip");
    } catch (const std::exception& e) {
        Require(text.size() % 2 == 1, "even text failed as a block");
        Require(std::strcmp(e.what(), "Hex String contains odd number of digits!") == 0,
                "odd-digit text");
    }
    const HexStringHelper::ByteBlock bytes(text.begin(), text.end());
    Require(HexStringHelper::ByteBlockFromHexString(HexStringHelper::ToHexString(bytes)) == bytes,
            "bytes round trip");
    return 0;
}
