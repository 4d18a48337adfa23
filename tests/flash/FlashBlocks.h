// SPDX-License-Identifier: MIT
#pragma once
// Configuration blocks built byte by byte, independently of the parser under test.
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace FlashBlocks {

using Bytes = std::vector<uint8_t>;

inline void PutWord(Bytes& bytes, size_t offset, uint32_t word) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(word >> (8 * i));
}

inline void PutFloat(Bytes& bytes, size_t offset, float value) {
    uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    PutWord(bytes, offset, word);
}

inline uint32_t GetWord(const Bytes& bytes, size_t offset) {
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        word |= static_cast<uint32_t>(bytes[offset + i]) << (8 * i);
    return word;
}

/// The checksum that makes the 32-bit sum of the block's value bytes and the checksum 0.
inline uint32_t ChecksumOf(const Bytes& bytes, size_t size) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 4 < size; ++i)
        sum += bytes[i];
    return 0u - sum;
}

/// Writes the size at offset 0 and the matching checksum at size - 4.
inline void Seal(Bytes& bytes) {
    const size_t size = bytes.size();
    PutWord(bytes, 0, static_cast<uint32_t>(size));
    PutWord(bytes, size - 4, ChecksumOf(bytes, size));
}

// Offsets of the values in a block of the full default layout.
constexpr size_t VersionOffset = 4;   // id 2
constexpr size_t Id3Offset = 8;       // id 3
constexpr size_t FirstSetting = 12;   // ids 1001 to 1014, then 2001 to 2005
constexpr size_t XMinimumOffset = 44; // ids 1009 to 1013: travel and maximum speed
constexpr size_t XMaximumOffset = 48;
constexpr size_t YMinimumOffset = 52;
constexpr size_t YMaximumOffset = 56;
constexpr size_t MaxSpeedOffset = 60;
constexpr size_t WhiteOffset = 88;        // id 3000, 36 floats
constexpr size_t WhiteTimeOffset = 232;   // id 3001
constexpr size_t SerialOffset = 236;      // id 3002
constexpr size_t IntegrationOffset = 240; // id 3003
constexpr size_t Table3099Offset = 244;   // 25 longs
constexpr size_t Last3102Offset = 352;
constexpr size_t FullSize = 360;

/// A block of the full layout with distinct values everywhere, sealed; `extraWords` more
/// words before the checksum.
inline Bytes FactoryLikeBlock(size_t extraWords = 0) {
    Bytes bytes(FullSize + 4 * extraWords);
    for (size_t offset = 4; offset + 4 < bytes.size(); offset += 4)
        PutWord(bytes, offset, static_cast<uint32_t>(0x01000000u * (offset % 7) + offset));
    for (int i = 0; i < 36; ++i)
        PutFloat(bytes, WhiteOffset + 4 * i, 0.8f + 0.001f * static_cast<float>(i));
    PutFloat(bytes, IntegrationOffset, 2.15f);
    // Travel and speed the controller starts with.
    for (const auto& [offset, value] : {std::pair<size_t, uint32_t>{XMinimumOffset, 100},
                                        {XMaximumOffset, 6300},
                                        {YMinimumOffset, 200},
                                        {YMaximumOffset, 4500},
                                        {MaxSpeedOffset, 450}})
        PutWord(bytes, offset, value);
    // "V1.1"
    bytes[VersionOffset] = 'V';
    bytes[VersionOffset + 1] = '1';
    bytes[VersionOffset + 2] = '.';
    bytes[VersionOffset + 3] = '1';
    Seal(bytes);
    return bytes;
}

} // namespace FlashBlocks
