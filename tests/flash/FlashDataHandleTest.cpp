// SPDX-License-Identifier: MIT
#include "../support/TemporaryStateFolder.h"
#include "Communication/q5TableComManager.h"
#include "Firmware.h"
#include "Flash/q5TableFlashBackup.h"
#include "Flash/q5TableFlashDataHandle.h"
#include "FlashBlocks.h"
#include "Utilities/Tools/DateTime.h"
#include "World.h"
#include "q5TableExceptions.h"
#include "q5sim_firmware.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <typeinfo>

using namespace FlashBlocks;
using Varneth::DeviceDriver::Generic::Configuration::Property;
using Varneth::DeviceDriver::Q5T::q5TableFlashBackup;
using Varneth::DeviceDriver::Q5T::q5TableFlashData;
using Varneth::DeviceDriver::Q5T::q5TableFlashDataHandle;
using Varneth::DeviceDriver::Q5T::Communication::q5TableComManager;
using Varneth::Utilities::Tools::DateTime;
using Varneth::Utilities::Tools::SmartPointer;

namespace {

constexpr uint32_t ConfigAddress = q5sim::Firmware::ConfigAddress;

q5sim::Firmware& TableFirmware() {
    return q5sim::World::Get().GetFirmware(0);
}

/// The failure's class and message, or "none".
std::string Failure(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const EEPromException& e) {
        return std::string("EEPromException: ") + e.what();
    } catch (const WhiteBaseException& e) {
        return std::string("WhiteBaseException: ") + e.what();
    } catch (const FirmwareException& e) {
        return std::string("FirmwareException: ") + e.what();
    } catch (const Varneth::Utilities::Exceptions::ResourceException& e) {
        return std::string("ResourceException: ") + e.what();
    } catch (const TableException& e) {
        return std::string("TableException: ") + e.what();
    } catch (const std::exception& e) {
        return std::string(typeid(e).name()) + ": " + e.what();
    }
    return "none";
}

std::vector<float> White(float first) {
    std::vector<float> values(36);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = first + 0.01f * static_cast<float>(i);
    return values;
}

// A table in the simulated world, its controller holding the factory block.
class FlashHandle : public ::testing::Test {
protected:
    void SetUp() override {
        // The old link goes before the world it is plugged into.
        handle = nullptr;
        connection = nullptr;
        q5sim::World::Reset();
        connection = SmartPointer<q5TableComManager>(new q5TableComManager(0));
        handle = SmartPointer<q5TableFlashDataHandle>(new q5TableFlashDataHandle(connection));
    }

    q5sim::Firmware& Firmware() { return TableFirmware(); }
    int Sent(const char* letters) { return q5sim_firmware_commands_received(0, letters); }
    /// Every command that goes to the flash or resets the controller, in one number.
    int SentToFlash() {
        int total = 0;
        for (const char* letters : {"k2", "k3", "u8", "r", "uA", "u0", "u2", "u9", "u1", "uB"})
            total += Sent(letters);
        return total;
    }
    Bytes Stored(size_t length) {
        const auto& flash = Firmware().Flash();
        return Bytes(flash.begin() + ConfigAddress, flash.begin() + ConfigAddress + length);
    }
    /// Writes `block` to the controller through the handle and returns what it wrote.
    void Store(const Bytes& block) {
        q5TableFlashData data(block);
        handle->WriteToFlash(data);
    }

    TemporaryStateFolder state;
    SmartPointer<q5TableComManager> connection;
    SmartPointer<q5TableFlashDataHandle> handle;
};

/// The block as the handle writes it: label and id 3 from k3, checksum renewed.
Bytes AsWritten(Bytes block, const char label[4], int32_t value) {
    for (int i = 0; i < 4; ++i)
        block[VersionOffset + i] = static_cast<uint8_t>(label[i]);
    PutWord(block, Id3Offset, static_cast<uint32_t>(value));
    Seal(block);
    return block;
}

} // namespace

TEST_F(FlashHandle, LoadsTheFactoryBlockWithOneShortAndOneLongRead) {
    const q5TableFlashData data = handle->LoadFromFlash();
    EXPECT_EQ(data.Dump(true), q5sim::Firmware::FactoryBlock());
    EXPECT_EQ(Sent("k2"), 1);
    // 360 bytes: 256 in the first read, the other 104 in one more.
    EXPECT_EQ(Sent("u8"), 2);
    EXPECT_EQ(data.GetProperty(1013).AsLong(), q5sim::Firmware::FactoryMaxSpeed);
}

TEST_F(FlashHandle, CacheServesRepeatedReadsAndCopiesStayApart) {
    q5TableFlashData first = handle->GetCachedFlashData();
    first.SetProperty(1013, Property(int32_t{7}));
    const q5TableFlashData second = handle->GetCachedFlashData();
    EXPECT_EQ(second.GetProperty(1013).AsLong(), q5sim::Firmware::FactoryMaxSpeed);
    std::vector<float> white;
    uint32_t time = 0;
    handle->GetWhitebaseCorrection(white, time);
    EXPECT_EQ(Sent("k2"), 1);
    EXPECT_EQ(Sent("u8"), 2);
    // Loading directly goes to the table and leaves the cache alone.
    handle->LoadFromFlash();
    handle->GetCachedFlashData();
    EXPECT_EQ(Sent("k2"), 2);
}

TEST_F(FlashHandle, WritesAChangedBlockByteForByte) {
    q5TableFlashData data = handle->GetCachedFlashData();
    data.SetProperty(1013, Property(int32_t{450}));
    data.SetProperty(3003, Property(2.25f));
    handle->WriteToFlash(data);

    Bytes expected = q5sim::Firmware::FactoryBlock();
    PutWord(expected, FirstSetting + 4 * 12, 450);
    PutFloat(expected, IntegrationOffset, 2.25f);
    expected = AsWritten(expected, "V2.1", q5sim::Firmware::BlockValue);
    EXPECT_EQ(Stored(512), [&] {
        Bytes padded = expected;
        padded.resize(512, 0xFF);
        return padded;
    }());
    // The object written carries what was stored.
    EXPECT_EQ(data.Dump(true), expected);
    EXPECT_EQ(data.GetProperty(2).AsLong(), 0x312E3256);
    EXPECT_EQ(data.GetPropertyKeys().back(), 4000u);
    // One reset before the sequence; one pass of two RAM pieces.
    EXPECT_EQ(Sent("r"), 1);
    EXPECT_EQ(Sent("uA"), 1);
    EXPECT_EQ(Sent("u0"), 2); // before the erase and before the copy
    EXPECT_EQ(Sent("u2"), 1);
    EXPECT_EQ(Sent("u9"), 2);
    EXPECT_EQ(Sent("u1"), 1);
    EXPECT_EQ(Sent("uB"), 1);
    // The block was read back once written: the first read, then that.
    EXPECT_EQ(Sent("k2"), 2);

    // The next read goes to the table and finds the new block.
    EXPECT_EQ(handle->GetCachedFlashData().Dump(true), expected);
    EXPECT_EQ(Sent("k2"), 3);
}

TEST_F(FlashHandle, PaddingTakesTheBlockToTheNextWholeProgramUnit) {
    struct Case {
        size_t blockSize;
        int ramPieces; // of 256 bytes
        int copies;    // of 512 bytes
    };
    const Case cases[] = {{360, 2, 1}, {508, 2, 1},  {512, 4, 2},
                          {516, 4, 2}, {1024, 6, 3}, {8188, 32, 16}};
    for (const Case& c : cases) {
        SetUp();
        Store(FactoryLikeBlock((c.blockSize - FullSize) / 4));
        EXPECT_EQ(Sent("u9"), c.ramPieces) << c.blockSize;
        EXPECT_EQ(Sent("u1"), c.copies) << c.blockSize;
        const Bytes stored = Stored(static_cast<size_t>(c.ramPieces) * 256);
        const Bytes block = handle->LoadFromFlash().Dump(true);
        ASSERT_EQ(block.size(), c.blockSize);
        EXPECT_TRUE(std::equal(block.begin(), block.end(), stored.begin())) << c.blockSize;
        EXPECT_EQ(Bytes(stored.begin() + c.blockSize, stored.end()),
                  Bytes(stored.size() - c.blockSize, 0xFF))
            << c.blockSize;
    }
}

TEST_F(FlashHandle, ChangedBlockWithExtraWordsRoundTrips) {
    const Bytes block = FactoryLikeBlock(40);
    Store(block);
    q5TableFlashData loaded = handle->LoadFromFlash();
    EXPECT_EQ(loaded.Dump(true), AsWritten(block, "V2.1", q5sim::Firmware::BlockValue));
    loaded.SetProperty(3999, Property(std::vector<int32_t>(40, 0x5A5A5A5A)));
    handle->WriteToFlash(loaded);
    EXPECT_EQ(handle->LoadFromFlash().GetProperty(3999),
              Property(std::vector<int32_t>(40, 0x5A5A5A5A)));
}

TEST_F(FlashHandle, VersionLabelAndId3ComeFromTheNewBlockStatus) {
    struct Case {
        uint8_t version;
        const char* label;
    };
    const Case cases[] = {{12, "V1.2"}, {0, "V0.0"}, {99, "V9.9"}, {100, "10.0"}, {255, "25.5"}};
    for (const Case& c : cases) {
        SetUp();
        Firmware().SetNewBlockStatus(c.version, ConfigAddress, -5);
        q5TableFlashData data = handle->GetCachedFlashData();
        handle->WriteToFlash(data);
        EXPECT_EQ(Stored(FullSize), AsWritten(q5sim::Firmware::FactoryBlock(), c.label, -5))
            << int(c.version);
        EXPECT_EQ(handle->LoadFromFlash().GetProperty(3).AsLong(), -5);
    }
}

TEST_F(FlashHandle, BlocksThatCannotBeWrittenChangeNothing) {
    struct Case {
        std::function<void(q5TableFlashData&)> arrange;
        std::string failure;
    };
    const Case cases[] = {
        {[](q5TableFlashData&) { TableFirmware().SetNewBlockStatus(21, ConfigAddress + 0x200, 0); },
         "EEPromException: Config data are not in one sector."},
        {[](q5TableFlashData&) { TableFirmware().SetNewBlockStatus(21, 0x2100, 0); },
         "EEPromException: Config data are not in one sector."},

        {[](q5TableFlashData& data) { data.ParseData(FactoryLikeBlock((8192 - FullSize) / 4)); },
         "EEPromException: Flash data is too big."},
        // Values that no longer fill the block's stored length would read back as corrupt.
        {[](q5TableFlashData& data) {
             data.SetProperty(3000, Property(std::vector<float>(35, 1.0f)));
         },
         "EEPromException: Flash data does not match its block size."},
        {[](q5TableFlashData& data) {
             Bytes shortBlock(96, 0x11);
             Seal(shortBlock);
             data.ParseData(shortBlock);
             data.SetProperty(3000, Property(White(0.9f)));
         },
         "EEPromException: Flash data does not match its block size."},
        {[](q5TableFlashData&) { q5sim_firmware_force_error(0, "k3", 1); },
         "FirmwareException: No config block."},
        {[](q5TableFlashData&) { q5sim_firmware_force_error(0, "k3", 9); },
         "FirmwareException: Can't get config block (9)"},
    };
    for (const Case& c : cases) {
        SetUp();
        q5TableFlashData data = handle->GetCachedFlashData();
        c.arrange(data);
        const int before = SentToFlash();
        EXPECT_EQ(Failure([&] { handle->WriteToFlash(data); }), c.failure);
        EXPECT_EQ(SentToFlash(), before + 1) << c.failure; // the k3 only
        EXPECT_EQ(Stored(FullSize), q5sim::Firmware::FactoryBlock());
        // The cache still holds the block: no read goes to the table.
        handle->GetCachedFlashData();
        EXPECT_EQ(SentToFlash(), before + 1) << c.failure;
    }
}

TEST_F(FlashHandle, LoadFailures) {
    struct Case {
        std::function<void()> arrange;
        std::string failure;
    };
    const Case cases[] = {
        {[] { q5sim_firmware_remove_config_block(0); },
         "FirmwareException: Invalid configuration data (No config block.)."},
        {[] { q5sim_firmware_force_error(0, "k2", 2); },
         "FirmwareException: Invalid configuration data (Checksum error in config block.)."},
        {[] { q5sim_firmware_force_error(0, "k2", 7); },
         "FirmwareException: Invalid configuration data (Can't get config block (7))."},
        {[] { q5sim_firmware_force_error(0, "u8", 9); },
         "FirmwareException: Can't read memory: FLASH address boundary (9)."},
    };
    for (const Case& c : cases) {
        SetUp();
        c.arrange();
        EXPECT_EQ(Failure([&] { handle->LoadFromFlash(); }), c.failure);
        // A failed load fills no cache: the next read asks the table again.
        const int asked = Sent("k2");
        Failure([&] { handle->GetCachedFlashData(); });
        EXPECT_EQ(Sent("k2"), asked + 1);
    }
}

TEST_F(FlashHandle, StoredBlocksThatDoNotParse) {
    struct Case {
        Bytes block;
        std::string failure;
    };
    Bytes badChecksum = q5sim::Firmware::FactoryBlock();
    ++badChecksum[WhiteOffset];
    Bytes tooLong(64, 0);
    PutWord(tooLong, 0, 8196);
    Bytes tooShort(64, 0);
    PutWord(tooShort, 0, 12);
    const Case cases[] = {
        {badChecksum, "EEPromException: Checksum error in flash."},
        {tooLong, "EEPromException: Invalid flash size."},
        {tooShort, "EEPromException: Invalid flash size."},
    };
    for (const Case& c : cases) {
        SetUp();
        // Whatever the controller holds: written as raw flash through a bare write.
        auto flash = connection->GetFlash();
        connection->GetMisc()->Reset(true);
        flash->Unlock(1);
        flash->PrepareSector(6, 6);
        flash->EraseSector(6, 6);
        Bytes padded = c.block;
        padded.resize(512, 0xFF);
        flash->WriteToFlash(padded, ConfigAddress, 2);
        EXPECT_EQ(Failure([&] { handle->LoadFromFlash(); }), c.failure);
    }
}

TEST_F(FlashHandle, InterruptedWriteLeavesTheCacheEmptyAndTheNextLoadReportsTheFlash) {
    // A 600-byte block takes two programming passes; each step of the sequence fails once.
    struct Case {
        std::function<void()> fault;
        std::string failure;
        std::string nextLoad; // "old", "new" or the load's failure
    };
    const Case cases[] = {
        {[] { q5sim_firmware_force_error(0, "r", 3); }, "TableException: Can't reset table (3).",
         "old"},
        {[] { q5sim_firmware_force_error(0, "uA", 10); },
         "FirmwareException: Can't unlock: Wrong unlock ID (10).", "old"},
        {[] { q5sim_firmware_force_error(0, "u0", 6); },
         "FirmwareException: Can't prepare sector: FLASH busy (6).", "old"},
        {[] { q5sim_firmware_force_error(0, "u2", 7); },
         "FirmwareException: Can't erase sector: sector locked (7).", "old"},
        {[] { q5sim_firmware_fail_flash_write(0, 1, 6); },
         "FirmwareException: Can't write to ram: FLASH busy (6).",
         "FirmwareException: Invalid configuration data (No config block.)."},
        {[] { q5sim_firmware_fail_flash_write(0, 3, 9); },
         "FirmwareException: Can't copy ram to flash: FLASH address boundary (9).",
         "FirmwareException: Invalid configuration data (No config block.)."},
        // The first 512 bytes are in; the block's end with its checksum is not.
        {[] { q5sim_firmware_fail_flash_write(0, 4, 6); },
         "FirmwareException: Can't write to ram: FLASH busy (6).",
         "EEPromException: Checksum error in flash."},
        {[] { q5sim_firmware_fail_flash_write(0, 6, 8); },
         "FirmwareException: Can't copy ram to flash: sector not prepared for write operation "
         "(8).",
         "EEPromException: Checksum error in flash."},
        {[] { q5sim_firmware_force_error(0, "uB", 1); },
         "FirmwareException: Can't Lock: unknown command (1).", "new"},
    };
    const Bytes oldBlock = FactoryLikeBlock(60);
    for (const Case& c : cases) {
        SetUp();
        Store(oldBlock);
        const Bytes stored = handle->LoadFromFlash().Dump(true);
        q5TableFlashData data = handle->GetCachedFlashData();
        data.SetProperty(3000, Property(White(0.5f)));
        c.fault();
        EXPECT_EQ(Failure([&] { handle->WriteToFlash(data); }), c.failure);
        const int asked = Sent("k2");
        std::string next;
        const std::string failure = Failure([&] {
            const Bytes now = handle->GetCachedFlashData().Dump(true);
            next = now == stored ? "old" : now == data.Dump(true) ? "new" : "other";
        });
        EXPECT_EQ(failure == "none" ? next : failure, c.nextLoad) << c.failure;
        EXPECT_EQ(Sent("k2"), asked + 1) << c.failure;
    }
}

TEST(FlashWhiteData, Check) {
    struct Case {
        std::vector<float> values;
        std::string failure;
    };
    std::vector<float> oneZero = White(0.8f);
    oneZero[17] = 0.0f;
    std::vector<float> negativeZero = White(0.8f);
    negativeZero[35] = -0.0f;
    const auto with = [](size_t index, float value) {
        std::vector<float> values = White(0.8f);
        values[index] = value;
        return values;
    };
    // A zero anywhere is told as a zero, even after another invalid value.
    std::vector<float> nanThenZero = with(3, std::nanf(""));
    nanThenZero[30] = 0.0f;
    const std::string invalid = "WhiteBaseException: White data contains invalid values.";
    const Case cases[] = {
        {std::vector<float>(35, 1.0f), "WhiteBaseException: Invalid white data length."},
        {std::vector<float>(37, 1.0f), "WhiteBaseException: Invalid white data length."},
        {{}, "WhiteBaseException: Invalid white data length."},
        {std::vector<float>(35, 0.0f), "WhiteBaseException: Invalid white data length."},
        {oneZero, "WhiteBaseException: White data contains zero values."},
        {negativeZero, "WhiteBaseException: White data contains zero values."},
        {nanThenZero, "WhiteBaseException: White data contains zero values."},
        {std::vector<float>(36, -1.0f), invalid},
        {with(0, -0.5f), invalid},
        {with(35, std::nanf("")), invalid},
        {with(12, -std::nanf("")), invalid},
        {with(7, std::numeric_limits<float>::infinity()), invalid},
        {with(8, -std::numeric_limits<float>::infinity()), invalid},
        {with(9, -std::numeric_limits<float>::denorm_min()), invalid},
        // Any finite value above zero passes: the smallest and the largest there are.
        {with(9, std::numeric_limits<float>::denorm_min()), "none"},
        {with(9, std::numeric_limits<float>::max()), "none"},
        {White(0.8f), "none"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Failure([&] { q5TableFlashDataHandle::CheckWhiteData(c.values); }), c.failure)
            << c.values.size();
    }
}

TEST_F(FlashHandle, WhitebaseCorrectionFromTheCachedBlock) {
    std::vector<float> values(36, 1.0f);
    uint32_t time = 0;
    handle->GetWhitebaseCorrection(values, time);
    const Bytes factory = q5sim::Firmware::FactoryBlock();
    for (size_t i = 0; i < 36; ++i) {
        float expected;
        const uint32_t word = GetWord(factory, WhiteOffset + 4 * i);
        std::memcpy(&expected, &word, 4);
        EXPECT_EQ(values[i], expected) << i;
    }
    EXPECT_EQ(time, GetWord(factory, WhiteTimeOffset));
}

TEST_F(FlashHandle, NeverSynchronisedWhiteBaseIsRefusedAndTheOutputsKept) {
    q5sim_firmware_clear_white_base(0);
    std::vector<float> values(36, 1.0f);
    uint32_t time = 77;
    EXPECT_EQ(Failure([&] { handle->GetWhitebaseCorrection(values, time); }),
              "WhiteBaseException: White data contains zero values.");
    EXPECT_EQ(values, std::vector<float>(36, 1.0f));
    EXPECT_EQ(time, 77u);
}

TEST_F(FlashHandle, SynchronisationStoresTheValuesWithTheTimeOfTheCall) {
    q5sim::World::Get().Clock().AdvanceUs(3600ull * 1000000u);
    const uint32_t now = DateTime().GetTime();
    handle->GetCachedFlashData();
    const std::vector<float> white = White(0.9f);
    handle->SynchronizeWhitebases(white);
    // The block in the cache was written, then read back.
    EXPECT_EQ(Sent("k2"), 2);

    // A fresh handle over a fresh connection, as after the table is opened again.
    connection = nullptr;
    handle = nullptr;
    connection = SmartPointer<q5TableComManager>(new q5TableComManager(0));
    handle = SmartPointer<q5TableFlashDataHandle>(new q5TableFlashDataHandle(connection));
    std::vector<float> values;
    uint32_t time = 0;
    handle->GetWhitebaseCorrection(values, time);
    EXPECT_EQ(values, white);
    EXPECT_EQ(time, now);
    Bytes expected = q5sim::Firmware::FactoryBlock();
    for (size_t i = 0; i < 36; ++i)
        PutFloat(expected, WhiteOffset + 4 * i, white[i]);
    PutWord(expected, WhiteTimeOffset, now);
    Seal(expected);
    EXPECT_EQ(Stored(FullSize), expected);
}

TEST_F(FlashHandle, SynchronisationReadsTheTableAgainAfterwards) {
    handle->SynchronizeWhitebases(White(1.1f));
    std::vector<float> values;
    uint32_t time = 0;
    handle->GetWhitebaseCorrection(values, time);
    EXPECT_EQ(values, White(1.1f));
    // Loaded, read back once written, loaded again.
    EXPECT_EQ(Sent("k2"), 3);
}

TEST_F(FlashHandle, InvalidWhiteBaseSendsNothing) {
    const auto with = [](float value) {
        std::vector<float> v = White(0.9f);
        v[20] = value;
        return v;
    };
    for (const std::vector<float>& values :
         {std::vector<float>(35, 1.0f), with(0.0f), with(-0.9f), with(std::nanf("")),
          with(std::numeric_limits<float>::infinity())}) {
        const int before = SentToFlash();
        EXPECT_NE(Failure([&] { handle->SynchronizeWhitebases(values); }), "none");
        EXPECT_EQ(SentToFlash(), before);
    }
    EXPECT_EQ(Stored(FullSize), q5sim::Firmware::FactoryBlock());
}

TEST_F(FlashHandle, StoredWhiteBaseOfInvalidValuesIsReportedNotApplied) {
    // Written by a writer that did not check it: the checksum is right, the values are not.
    q5TableFlashData data = handle->GetCachedFlashData();
    std::vector<float> poisoned = White(0.9f);
    poisoned[4] = -std::numeric_limits<float>::infinity();
    data.SetProperty(3000, Property(poisoned));
    handle->WriteToFlash(data);
    std::vector<float> values(36, 1.0f);
    uint32_t time = 77;
    EXPECT_EQ(Failure([&] { handle->GetWhitebaseCorrection(values, time); }),
              "WhiteBaseException: White data contains invalid values.");
    EXPECT_EQ(values, std::vector<float>(36, 1.0f));
    EXPECT_EQ(time, 77u);
}

TEST_F(FlashHandle, WriteKeepsTheCurrentBlockOnTheHostFirstAndTheNewOneOnceWritten) {
    const Bytes factory = q5sim::Firmware::FactoryBlock();
    const q5TableFlashBackup backup(connection->GetSerialNumber());
    q5TableFlashData data = handle->GetCachedFlashData();
    data.SetProperty(1013, Property(int32_t{450}));

    // Refused after the erase: the table has no block, the host the one before the write.
    q5sim_firmware_fail_flash_write(0, 1, 6);
    EXPECT_EQ(Failure([&] { handle->WriteToFlash(data); }),
              "FirmwareException: Can't write to ram: FLASH busy (6).");
    EXPECT_EQ(Stored(4), Bytes(4, 0xFF));
    EXPECT_EQ(backup.Load().Dump(true), factory);

    // Writing the copy back needs no block in the table; the copy stays what it was.
    q5TableFlashData copy = backup.Load();
    handle->WriteToFlash(copy);
    EXPECT_EQ(Stored(FullSize), factory);
    EXPECT_EQ(backup.Load().Dump(true), factory);

    // A write that goes through leaves its block on the host.
    data = handle->GetCachedFlashData();
    data.SetProperty(1013, Property(int32_t{450}));
    handle->WriteToFlash(data);
    EXPECT_EQ(backup.Load().Dump(true), data.Dump(true));
    EXPECT_EQ(Stored(FullSize), data.Dump(true));
}

TEST_F(FlashHandle, WriteIsRefusedBeforeTheFlashChangesWhenNoCopyCanBeKept) {
    const std::filesystem::path file = state.Path() / "a-file";
    std::ofstream(file) << "x";
    TemporaryStateFolder::Set(file.string());
    q5TableFlashData data = handle->GetCachedFlashData();
    data.SetProperty(1013, Property(int32_t{450}));
    const int before = SentToFlash();
    EXPECT_EQ(Failure([&] {
                  handle->WriteToFlash(data);
              }).rfind("ResourceException: Can't keep a copy of the configuration block in ", 0),
              0u);
    // Only where the new block would go was asked; the controller was not even reset.
    EXPECT_EQ(SentToFlash(), before + 1);
    EXPECT_EQ(Sent("r"), 0);
    EXPECT_EQ(Stored(FullSize), q5sim::Firmware::FactoryBlock());
    // The cache still serves the block.
    EXPECT_EQ(handle->GetCachedFlashData().GetProperty(1013).AsLong(),
              q5sim::Firmware::FactoryMaxSpeed);
}
