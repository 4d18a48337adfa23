// SPDX-License-Identifier: MIT
#include "DeviceDriver/Generic/Utilities/EndianConversion.h"

#include "Utilities/Exceptions/Guard.h"

#include <cstring>

namespace Varneth::DeviceDriver::Generic::Utilities {

namespace {

void WordToBytes(uint32_t word, uint8_t* target, bool bigEndian) {
    for (int i = 0; i < 4; ++i) {
        const int shift = bigEndian ? 8 * (3 - i) : 8 * i;
        target[i] = static_cast<uint8_t>(word >> shift);
    }
}

uint32_t BytesToWord(const uint8_t* source, bool bigEndian) {
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
        const int shift = bigEndian ? 8 * (3 - i) : 8 * i;
        word |= static_cast<uint32_t>(source[i]) << shift;
    }
    return word;
}

} // namespace

void EndianConversion::LongToByteArray(int32_t value, uint8_t* target, bool bigEndian) {
    Q5_GUARD("Varneth::DeviceDriver::Generic::Utilities::EndianConversion::LongToByteArray")
    WordToBytes(static_cast<uint32_t>(value), target, bigEndian);
    Q5_CATCH()
}

int32_t EndianConversion::ByteArrayToLong(const uint8_t* source, bool bigEndian) {
    Q5_GUARD("Varneth::DeviceDriver::Generic::Utilities::EndianConversion::ByteArrayToLong")
    return static_cast<int32_t>(BytesToWord(source, bigEndian));
    Q5_CATCH()
}

void EndianConversion::FloatToByteArray(float value, uint8_t* target, bool bigEndian) {
    Q5_GUARD("Varneth::DeviceDriver::Generic::Utilities::EndianConversion::FloatToByteArray")
    static_assert(sizeof(float) == sizeof(uint32_t), "IEEE 754 single precision expected");
    uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    WordToBytes(word, target, bigEndian);
    Q5_CATCH()
}

float EndianConversion::ByteArrayToFloat(const uint8_t* source, bool bigEndian) {
    Q5_GUARD("Varneth::DeviceDriver::Generic::Utilities::EndianConversion::ByteArrayToFloat")
    const uint32_t word = BytesToWord(source, bigEndian);
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
    Q5_CATCH()
}

void EndianConversion::ShortToByteArray(uint16_t value, uint8_t* target, bool bigEndian) {
    Q5_GUARD("Varneth::DeviceDriver::Generic::Utilities::EndianConversion::ShortToByteArray")
    const uint8_t low = static_cast<uint8_t>(value);
    const uint8_t high = static_cast<uint8_t>(value >> 8);
    target[0] = bigEndian ? high : low;
    target[1] = bigEndian ? low : high;
    Q5_CATCH()
}

} // namespace Varneth::DeviceDriver::Generic::Utilities
