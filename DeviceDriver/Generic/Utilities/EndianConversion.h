// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

namespace Varneth::DeviceDriver::Generic::Utilities {

/// Byte-order helpers. `bigEndian` false: least significant byte first.
/// The caller guarantees that 4 (or 2) bytes are there.
class EndianConversion {
public:
    static void LongToByteArray(int32_t value, uint8_t* target, bool bigEndian);
    static int32_t ByteArrayToLong(const uint8_t* source, bool bigEndian);
    static void FloatToByteArray(float value, uint8_t* target, bool bigEndian);
    static float ByteArrayToFloat(const uint8_t* source, bool bigEndian);
    static void ShortToByteArray(uint16_t value, uint8_t* target, bool bigEndian);
};

} // namespace Varneth::DeviceDriver::Generic::Utilities
