// SPDX-License-Identifier: MIT
#include "Flash/q5TableFlashData.h"
#include "FlashBlocks.h"
#include "q5TableExceptions.h"

#include <gtest/gtest.h>

#include <string>

using namespace FlashBlocks;
using Varneth::DeviceDriver::Generic::Configuration::Properties;
using Varneth::DeviceDriver::Generic::Configuration::Property;
using Varneth::DeviceDriver::Q5T::q5TableFlashData;
using Ids = std::vector<uint16_t>;

namespace {

Ids DefaultIds() {
    Ids ids = {1, 2, 3};
    for (uint16_t id = 1001; id <= 1014; ++id)
        ids.push_back(id);
    for (uint16_t id = 2001; id <= 2005; ++id)
        ids.push_back(id);
    for (uint16_t id : {3000, 3001, 3002, 3003, 3099, 3100, 3101, 3102, 4000})
        ids.push_back(id);
    return ids;
}

template <class Call>
std::string EEPromMessage(Call call) {
    try {
        call();
    } catch (const EEPromException& e) {
        return e.what();
    }
    return "nothing thrown";
}

} // namespace

TEST(FlashDataDefaults, OrderShapesAndValues) {
    const Properties& defaults = q5TableFlashData::GetDefaultProperties();
    EXPECT_EQ(defaults.GetPropertyKeys(), DefaultIds());
    EXPECT_EQ(&defaults, &q5TableFlashData::GetDefaultProperties());
    EXPECT_EQ(defaults.SizeOf(true), FullSize);
    EXPECT_EQ(defaults.GetProperty(3000), Property(std::vector<float>(36, 0.0f)));
    EXPECT_EQ(defaults.GetProperty(3003), Property(0.0f));
    EXPECT_EQ(defaults.GetProperty(3099), Property(std::vector<int32_t>(25, -1)));
    for (uint16_t id : DefaultIds()) {
        if (id != 3000 && id != 3003 && id != 3099) {
            EXPECT_EQ(defaults.GetProperty(id), Property(int32_t{-1})) << id;
        }
    }
}

TEST(FlashData, FullBlockParsesIntoTheDefaultIdsAndDumpsBackByteForByte) {
    const Bytes block = FactoryLikeBlock();
    q5TableFlashData data(block);
    EXPECT_EQ(data.GetPropertyKeys(), DefaultIds());
    EXPECT_FALSE(data.Contains(3999));
    EXPECT_EQ(data.GetProperty(1).AsLong(), 360);
    EXPECT_EQ(data.GetProperty(2).AsLong(), 0x312E3156); // "V1.1"
    EXPECT_EQ(data.GetProperty(1001).AsLong(), static_cast<int32_t>(GetWord(block, 12)));
    EXPECT_EQ(data.GetProperty(3000).GetType(), Property::FloatVector);
    EXPECT_EQ(data.GetProperty(3000).AsFloatVector().at(35), 0.8f + 0.035f);
    EXPECT_EQ(data.GetProperty(3001).AsLong(), static_cast<int32_t>(GetWord(block, 232)));
    EXPECT_EQ(data.GetProperty(3003).AsFloat(), 2.15f);
    EXPECT_EQ(data.GetProperty(3099).AsLongVector().size(), 25u);
    EXPECT_EQ(data.GetProperty(3102).AsLong(), static_cast<int32_t>(GetWord(block, 352)));
    EXPECT_NO_THROW(data.CheckChecksum());
    EXPECT_EQ(data.Dump(true), block);

    // A changed value keeps its place; the renewed checksum seals the new bytes.
    data.SetProperty(3000, Property(std::vector<float>(36, 1.5f)));
    data.SetProperty(3001, Property(int32_t{1798675200}));
    data.UpdateChecksum();
    Bytes expected = block;
    for (int i = 0; i < 36; ++i)
        PutFloat(expected, WhiteOffset + 4 * i, 1.5f);
    PutWord(expected, WhiteTimeOffset, 1798675200);
    Seal(expected);
    EXPECT_EQ(data.Dump(true), expected);
    EXPECT_EQ(q5TableFlashData(expected).Dump(true), expected);
}

TEST(FlashData, DumpWithIds) {
    Bytes block(16, 0);
    PutWord(block, 4, 0x0A0B0C0D);
    PutWord(block, 8, 0xFFFFFFFE);
    Seal(block);
    const q5TableFlashData data(block);
    const Bytes withIds = data.Dump(false);
    const Bytes expected = {0x01, 0x00, 0x10, 0x00, 0x00,      0x00,      0x02,      0x00,
                            0x0D, 0x0C, 0x0B, 0x0A, 0x03,      0x00,      0xFE,      0xFF,
                            0xFF, 0xFF, 0xA0, 0x0F, block[12], block[13], block[14], block[15]};
    EXPECT_EQ(withIds, expected);
}

TEST(FlashData, ExtraWordsBeforeTheChecksum) {
    const Bytes block = FactoryLikeBlock(2);
    const q5TableFlashData data(block);
    Ids ids = DefaultIds();
    ids.insert(ids.end() - 1, 3999);
    EXPECT_EQ(data.GetPropertyKeys(), ids);
    EXPECT_EQ(data.GetProperty(3999),
              Property(std::vector<int32_t>{static_cast<int32_t>(GetWord(block, 356)),
                                            static_cast<int32_t>(GetWord(block, 360))}));
    EXPECT_NO_THROW(data.CheckChecksum());
    EXPECT_EQ(data.Dump(true), block);
}

TEST(FlashData, ShortBlocksHoldOnlyTheDefaultsTheyReach) {
    struct Case {
        size_t size;
        uint16_t lastDefault; // the last default id read
        size_t extraWords;
    };
    const Case cases[] = {
        {16, 3, 0},
        {20, 1001, 0},
        // id 3000 (144 bytes at offset 88) does not fit before the checksum: its words
        // are kept as extra words.
        {96, 2005, 1},
        {200, 2005, 27},
        {236, 3000, 0}, // 3000 ends exactly at the checksum
        {244, 3002, 0},
        {252, 3003, 1}, // 3099 (25 longs) does not fit
    };
    for (const Case& c : cases) {
        Bytes block(c.size);
        for (size_t i = 4; i < c.size; ++i)
            block[i] = static_cast<uint8_t>(i * 13);
        Seal(block);
        const q5TableFlashData data(block);
        Ids expected;
        for (uint16_t id : DefaultIds()) {
            expected.push_back(id);
            if (id == c.lastDefault)
                break;
        }
        if (c.extraWords)
            expected.push_back(3999);
        expected.push_back(4000);
        EXPECT_EQ(data.GetPropertyKeys(), expected) << c.size;
        if (c.extraWords) {
            EXPECT_EQ(data.GetProperty(3999).AsLongVector().size(), c.extraWords) << c.size;
        }
        EXPECT_EQ(static_cast<uint32_t>(data.GetProperty(4000).AsLong()),
                  GetWord(block, c.size - 4));
        EXPECT_NO_THROW(data.CheckChecksum()) << c.size;
        EXPECT_EQ(data.Dump(true), block) << c.size;
    }
}

TEST(FlashData, SizeNotAWholeNumberOfWords) {
    // The two bytes between the last whole word and the checksum belong to no value.
    Bytes block(18, 0x11);
    PutWord(block, 0, 18);
    const q5TableFlashData data(block);
    EXPECT_EQ(data.GetPropertyKeys(), (Ids{1, 2, 3, 4000}));
    EXPECT_EQ(static_cast<uint32_t>(data.GetProperty(4000).AsLong()), GetWord(block, 14));
}

TEST(FlashData, SizeAndLengthChecks) {
    struct Case {
        Bytes bytes;
        const char* message;
    };
    auto headed = [](uint32_t size, size_t length) {
        Bytes bytes(length, 0);
        PutWord(bytes, 0, size);
        return bytes;
    };
    const Case cases[] = {
        {{}, "Too less flash data."},
        {{0x10, 0x00, 0x00}, "Too less flash data."},
        {headed(15, 64), "Invalid flash size."},
        {headed(8193, 9000), "Invalid flash size."},
        {headed(0, 64), "Invalid flash size."},
        {headed(0xFFFFFFFF, 64), "Invalid flash size."},
        {headed(0x80000010, 64), "Invalid flash size."},
        {headed(360, 359), "Too less flash data."},
        {headed(16, 15), "Too less flash data."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EEPromMessage([&] { q5TableFlashData data(c.bytes); }), c.message)
            << c.bytes.size();
    }
    EXPECT_EQ(q5TableFlashData::GetConfigDataSize(headed(16, 4)), 16u);
    EXPECT_EQ(q5TableFlashData::GetConfigDataSize(headed(8192, 4)), 8192u);
    EXPECT_EQ(q5TableFlashData(headed(8192, 8192)).GetProperty(3999).AsLongVector().size(),
              (8192u - 360u) / 4);
}

TEST(FlashData, ChecksumDetectsAChangedByteAndIsRenewedLast) {
    Bytes block = FactoryLikeBlock();
    for (size_t offset : {size_t{5}, WhiteOffset + 3, size_t{355}}) {
        Bytes changed = block;
        ++changed[offset];
        q5TableFlashData data(changed);
        EXPECT_EQ(EEPromMessage([&] { data.CheckChecksum(); }), "Checksum error in flash.")
            << offset;
    }
    q5TableFlashData data(block);
    data.SetProperty(4000, Property(int32_t{0}));
    EXPECT_EQ(EEPromMessage([&] { data.CheckChecksum(); }), "Checksum error in flash.");
    data.SetProperty(3100, Property(int32_t{12345}));
    data.UpdateChecksum();
    EXPECT_NO_THROW(data.CheckChecksum());
    EXPECT_EQ(data.GetPropertyKeys(), DefaultIds());

    // Checksum moved to the end when other ids were appended after it.
    q5TableFlashData grown(block);
    grown.SetProperty(3999, Property(std::vector<int32_t>{7}));
    EXPECT_EQ(grown.GetPropertyKeys().back(), 3999u);
    grown.UpdateChecksum();
    EXPECT_EQ(grown.GetPropertyKeys().back(), 4000u);
    const Bytes bytes = grown.Dump(true);
    uint32_t sum = 0;
    for (size_t i = 0; i + 4 < bytes.size(); ++i)
        sum += bytes[i];
    EXPECT_EQ(sum + GetWord(bytes, bytes.size() - 4), 0u);
}

TEST(FlashData, ChecksumOfASetWithoutChecksumIdFails) {
    q5TableFlashData data(FactoryLikeBlock());
    Properties& asSet = data;
    asSet = Properties();
    asSet.SetProperty(1, Property(int32_t{16}));
    EXPECT_THROW(data.CheckChecksum(), Varneth::Utilities::Exceptions::ResourceException);
}

TEST(FlashData, ParseReplacesTheSetAndAFailedParseKeepsIt) {
    q5TableFlashData data(FactoryLikeBlock(3));
    ASSERT_TRUE(data.Contains(3999));
    data.ParseData(FactoryLikeBlock());
    EXPECT_FALSE(data.Contains(3999));
    EXPECT_EQ(data.GetPropertyKeys(), DefaultIds());

    Bytes truncated = FactoryLikeBlock();
    truncated.pop_back();
    EXPECT_THROW(data.ParseData(truncated), EEPromException);
    EXPECT_EQ(data.Dump(true), FactoryLikeBlock());
}
