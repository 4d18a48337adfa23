// SPDX-License-Identifier: MIT
// Random and mutated blocks in buffers of exactly their length, so that the sanitizer
// build catches any read past the bytes the parser was given.
#include "Flash/q5TableFlashData.h"
#include "FlashBlocks.h"
#include "q5TableExceptions.h"

#include <gtest/gtest.h>

#include <random>

using namespace FlashBlocks;
using Varneth::DeviceDriver::Q5T::q5TableFlashData;

namespace {

/// Whether `bytes` should parse, by the block's own rules.
bool ShouldParse(const Bytes& bytes) {
    if (bytes.size() < 4)
        return false;
    const int32_t size = static_cast<int32_t>(GetWord(bytes, 0));
    return size >= 16 && size <= 8192 && bytes.size() >= static_cast<size_t>(size);
}

void CheckOne(const Bytes& bytes) {
    SCOPED_TRACE("length " + std::to_string(bytes.size()));
    if (!ShouldParse(bytes)) {
        EXPECT_THROW(q5TableFlashData data(bytes), EEPromException);
        return;
    }
    const size_t size = GetWord(bytes, 0);
    q5TableFlashData data(bytes);
    EXPECT_EQ(static_cast<size_t>(data.GetProperty(1).AsLong()), size);

    // Ids: a prefix of the defaults, extra words maybe, the checksum last.
    const std::vector<uint16_t> keys = data.GetPropertyKeys();
    std::vector<uint16_t> defaults = q5TableFlashData::GetDefaultProperties().GetPropertyKeys();
    defaults.pop_back();
    size_t i = 0;
    while (i < keys.size() && i < defaults.size() && keys[i] == defaults[i])
        ++i;
    ASSERT_GE(i, 1u);
    if (i < keys.size() && keys[i] == 3999)
        ++i;
    ASSERT_EQ(i + 1, keys.size());
    EXPECT_EQ(keys.back(), 4000u);

    // Every whole word before the checksum is held by exactly one value.
    const Bytes dumped = data.Dump(true);
    EXPECT_EQ(dumped.size(), 8 + 4 * ((size - 8) / 4));
    if (size % 4 == 0) {
        EXPECT_EQ(dumped, Bytes(bytes.begin(), bytes.begin() + size));
        const bool valid = ChecksumOf(bytes, size) == GetWord(bytes, size - 4);
        if (valid)
            EXPECT_NO_THROW(data.CheckChecksum());
        else
            EXPECT_THROW(data.CheckChecksum(), EEPromException);
    }
    data.UpdateChecksum();
    EXPECT_NO_THROW(data.CheckChecksum());
}

} // namespace

TEST(FlashDataFuzz, RandomBlocks) {
    std::mt19937 random(20261231);
    for (int round = 0; round < 3000; ++round) {
        const size_t length = random() % 8300;
        Bytes bytes(length);
        for (uint8_t& byte : bytes)
            byte = static_cast<uint8_t>(random());
        // Mostly a plausible size field: the interesting paths lie behind it.
        if (length >= 4 && random() % 4 != 0)
            PutWord(bytes, 0, static_cast<uint32_t>(12 + random() % (length + 8)));
        CheckOne(bytes);
    }
}

TEST(FlashDataFuzz, MutatedBlocks) {
    std::mt19937 random(5030);
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes = FactoryLikeBlock(random() % 8 == 0 ? random() % 2000 : random() % 4);
        switch (random() % 5) {
        case 0: // flipped bytes
            for (int n = 1 + random() % 8; n > 0; --n)
                bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1 + random() % 255);
            break;
        case 1: // truncated
            bytes.resize(random() % bytes.size());
            break;
        case 2: // a size field claiming more or less than is there
            PutWord(bytes, 0, static_cast<uint32_t>(bytes.size() + (random() % 64) - 32));
            break;
        case 3: // a size field anywhere in the default layout
            PutWord(bytes, 0, static_cast<uint32_t>(16 + random() % (bytes.size() - 15)));
            bytes.resize(GetWord(bytes, 0) + random() % 3);
            break;
        default: // a resealed block cut at a random length
            bytes.resize(16 + random() % (bytes.size() - 15));
            Seal(bytes);
            break;
        }
        CheckOne(bytes);
    }
}
