// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Varneth::Utilities::Tools {

/// Fixed-width hexadecimal text, the form in which every number travels on the table link.
/// Writes lower-case digits; reads either case. Stateless.
class HexStringHelper {
public:
    using ByteBlock = std::vector<uint8_t>;

    /// The value of one hexadecimal digit of either case, -1 for a character that is none.
    static constexpr int DigitValue(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    /// The value right-aligned in `width` digits, '0'-filled; longer results keep their last
    /// `width` digits. Signed values are written as their two's complement bit pattern.
    static std::string ToHexString(uint32_t value, uint32_t width);
    static std::string ToHexString(int32_t value, uint32_t width);
    static std::string ToHexString(uint16_t value, uint32_t width);
    static std::string ToHexString(uint8_t value, uint32_t width);
    /// Two digits per byte, in order.
    static std::string ToHexString(const ByteBlock& block);

    /// Odd-length text reads as if it had a leading '0'; the empty text reads as 0. The value
    /// is cut to the result's width and signed forms read it as two's complement. A
    /// character that is not a hex digit reads as 0: callers that must tell it apart check
    /// the digits first.
    static uint32_t LongFromHexString(const std::string& text);
    static int32_t SignedLongFromHexString(const std::string& text);
    static uint16_t ShortFromHexString(const std::string& text);
    static int16_t SignedShortFromHexString(const std::string& text);
    static uint8_t CharFromHexString(const std::string& text);
    /// Fails with RuntimeException "Hex String contains odd number of digits!" on odd length.
    static ByteBlock ByteBlockFromHexString(const std::string& text);

    /// The integer forms above; made for the signed and unsigned 8-, 16- and 32-bit types.
    template <class T>
    static std::string ToHexStringImpl(T value, uint32_t width);
    template <class T>
    static T HexStringToImpl(const std::string& text);
};

} // namespace Varneth::Utilities::Tools
