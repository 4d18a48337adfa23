// SPDX-License-Identifier: MIT
#include "Utilities/Tools/HexStringHelper.h"

#include "Utilities/Exceptions/Exceptions.h"
#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/LexicalCast.h"

#include <iomanip>
#include <type_traits>

namespace Varneth::Utilities::Tools {

namespace {

// The value of one hex digit; a character that is none reads as 0 (no caller relies on it).
unsigned DigitOrZero(char c) {
    const int value = HexStringHelper::DigitValue(c);
    return value < 0 ? 0u : unsigned(value);
}

unsigned PairValue(char high, char low) {
    return DigitOrZero(high) * 16u + DigitOrZero(low);
}

} // namespace

template <class T>
std::string HexStringHelper::ToHexStringImpl(T value, uint32_t width) {
    Q5_GUARD("Varneth::Utilities::Tools::HexStringHelper::ToHexStringImpl")
    using Unsigned = std::make_unsigned_t<T>;
    // Widened so that an 8-bit value is written as a number, not as a character.
    const uint64_t bits = static_cast<Unsigned>(value);
    ClassicStringStream stream;
    stream << std::hex << std::nouppercase << std::setw(int(width)) << std::setfill('0') << bits;
    std::string text = stream.str();
    if (text.size() > width)
        text.erase(0, text.size() - width);
    return text;
    Q5_CATCH()
}

template <class T>
T HexStringHelper::HexStringToImpl(const std::string& text) {
    Q5_GUARD("Varneth::Utilities::Tools::HexStringHelper::HexStringToImpl")
    std::string digits = text;
    if (digits.size() % 2 != 0)
        digits.insert(digits.begin(), '0');
    uint64_t result = 0;
    // Pairs from the end towards the beginning, each shifted by 4 bits per digit to its right.
    // Pairs standing 16 or more digits from the end cannot reach the result's bits, and
    // shifting them would overflow the accumulator, so they are left out.
    for (size_t right = 0; right < digits.size() && right < 16; right += 2) {
        const size_t pos = digits.size() - right - 2;
        const uint64_t pair = PairValue(digits[pos], digits[pos + 1]);
        result += pair << (4 * right);
    }
    using Unsigned = std::make_unsigned_t<T>;
    return static_cast<T>(static_cast<Unsigned>(result));
    Q5_CATCH()
}

// Other parts of the library and its tests name the templates directly; these are the
// integer types they are made for.
#define Q5_HEX_INSTANTIATE(T)                                                                      \
    template std::string HexStringHelper::ToHexStringImpl<T>(T, uint32_t);                         \
    template T HexStringHelper::HexStringToImpl<T>(const std::string&)
Q5_HEX_INSTANTIATE(uint8_t);
Q5_HEX_INSTANTIATE(int8_t);
Q5_HEX_INSTANTIATE(uint16_t);
Q5_HEX_INSTANTIATE(int16_t);
Q5_HEX_INSTANTIATE(uint32_t);
Q5_HEX_INSTANTIATE(int32_t);
#undef Q5_HEX_INSTANTIATE

std::string HexStringHelper::ToHexString(uint32_t value, uint32_t width) {
    Q5_GUARD("Varneth::Utilities::Tools::HexStringHelper::ToHexString")
    return ToHexStringImpl<uint32_t>(value, width);
    Q5_CATCH()
}

std::string HexStringHelper::ToHexString(int32_t value, uint32_t width) {
    Q5_GUARD("Varneth::Utilities::Tools::HexStringHelper::ToHexString")
    return ToHexStringImpl<int32_t>(value, width);
    Q5_CATCH()
}

std::string HexStringHelper::ToHexString(uint16_t value, uint32_t width) {
    Q5_GUARD("Varneth::Utilities::Tools::HexStringHelper::ToHexString")
    return ToHexStringImpl<uint16_t>(value, width);
    Q5_CATCH()
}

std::string HexStringHelper::ToHexString(uint8_t value, uint32_t width) {
    Q5_GUARD("Varneth::Utilities::Tools::HexStringHelper::ToHexString")
    return ToHexStringImpl<uint16_t>(value, width);
    Q5_CATCH()
}

std::string HexStringHelper::ToHexString(const ByteBlock& block) {
    Q5_GUARD("Varneth::Utilities::Tools::HexStringHelper::ToHexString")
    std::string text;
    text.reserve(block.size() * 2);
    for (uint8_t byte : block)
        text += ToHexStringImpl<uint16_t>(byte, 2);
    return text;
    Q5_CATCH()
}

uint32_t HexStringHelper::LongFromHexString(const std::string& text) {
    Q5_GUARD("Varneth::Utilities::Tools::HexStringHelper::LongFromHexString")
    return HexStringToImpl<uint32_t>(text);
    Q5_CATCH()
}

int32_t HexStringHelper::SignedLongFromHexString(const std::string& text) {
    Q5_GUARD("Varneth::Utilities::Tools::HexStringHelper::SignedLongFromHexString")
    return HexStringToImpl<int32_t>(text);
    Q5_CATCH()
}

uint16_t HexStringHelper::ShortFromHexString(const std::string& text) {
    Q5_GUARD("Varneth::Utilities::Tools::HexStringHelper::ShortFromHexString")
    return HexStringToImpl<uint16_t>(text);
    Q5_CATCH()
}

int16_t HexStringHelper::SignedShortFromHexString(const std::string& text) {
    Q5_GUARD("Varneth::Utilities::Tools::HexStringHelper::SignedShortFromHexString")
    return HexStringToImpl<int16_t>(text);
    Q5_CATCH()
}

uint8_t HexStringHelper::CharFromHexString(const std::string& text) {
    Q5_GUARD("Varneth::Utilities::Tools::HexStringHelper::CharFromHexString")
    return static_cast<uint8_t>(HexStringToImpl<uint16_t>(text) & 0xFF);
    Q5_CATCH()
}

HexStringHelper::ByteBlock HexStringHelper::ByteBlockFromHexString(const std::string& text) {
    Q5_GUARD("Varneth::Utilities::Tools::HexStringHelper::ByteBlockFromHexString")
    if (text.size() % 2 != 0)
        throw Exceptions::RuntimeException("Hex String contains odd number of digits!", Q5_HERE());
    ByteBlock block(text.size() / 2);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(PairValue(text[2 * i], text[2 * i + 1]));
    return block;
    Q5_CATCH()
}

} // namespace Varneth::Utilities::Tools
