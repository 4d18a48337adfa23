// SPDX-License-Identifier: MIT
// The command groups end to end against the simulated controller behind the simulated
// converter: what the library asks, the firmware does and answers.
#include "Communication/q5TableComManager.h"
#include "Converter.h"
#include "Firmware.h"
#include "ProtocolTestSupport.h"
#include "World.h"
#include "q5TableExceptions.h"
#include "q5sim_converter.h"
#include "q5sim_firmware.h"
#include "support/ControllerErrorTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

using namespace Varneth::DeviceDriver::Q5T::Communication;
using q5protocol::AnswerFrame;
using q5protocol::CommandFrame;
using q5protocol::Failure;
using q5sim::Firmware;

namespace {

constexpr uint32_t ConfigSector = Firmware::ConfigSector;
constexpr uint32_t ConfigAddress = Firmware::ConfigAddress;

int32_t Long(const std::vector<uint8_t>& block, size_t offset) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= uint32_t(block[offset + i]) << (8 * i);
    return static_cast<int32_t>(v);
}

void PutLong(std::vector<uint8_t>& block, size_t offset, int32_t value) {
    for (size_t i = 0; i < 4; ++i)
        block[offset + i] = static_cast<uint8_t>(uint32_t(value) >> (8 * i));
}

// The configuration block's checksum: every byte before it subtracted from 0.
void Seal(std::vector<uint8_t>& block) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 4 < block.size(); ++i)
        sum -= block[i];
    PutLong(block, block.size() - 4, static_cast<int32_t>(sum));
}

// Offsets in the block of the default layout: size, ids 2 and 3, 1001 to 1014, ...
size_t OffsetOfMotorId(int id) {
    return 12 + 4 * size_t(id - 1001);
}
constexpr size_t WhiteOffset = 88;

// The distance the library computes for a sample time from the ramp data.
double RampDistance(uint32_t a, uint32_t b, uint16_t c, double t) {
    double t1 = a * 0.001;
    if (t1 == 0.0)
        t1 = 1e-12;
    const double t2 = b * 0.001, v = c * 10.0;
    if (t <= t1)
        return ((t / t1) * t) * v * 0.5;
    if (t <= t2)
        return (t - t1 * 0.5) * v;
    return (t * v - v * t1 * 0.5) - ((t - t2) * (t - t2) / t1) * v * 0.5;
}

class SimulatedTable : public ::testing::Test {
protected:
    void SetUp() override {
        q5sim::World::Reset();
        Connect();
    }
    void TearDown() override { Disconnect(); }
    void Connect() {
        manager = std::make_unique<q5TableComManager>(0);
        info = manager->GetInfo();
        motors = manager->GetMotors();
        misc = manager->GetMisc();
        flash = manager->GetFlash();
        motors->SetLimits(Firmware::FactoryXMax, Firmware::FactoryXMin, Firmware::FactoryYMax,
                          Firmware::FactoryYMin, 1, Firmware::FactoryMaxSpeed);
    }
    void Disconnect() {
        info = nullptr;
        motors = nullptr;
        misc = nullptr;
        flash = nullptr;
        manager.reset();
    }
    Firmware& Table() { return q5sim::World::Get().GetFirmware(0); }
    uint64_t NowUs() { return q5sim::World::Get().Clock().NowUs(); }
    void Ready() {
        motors->Initialize();
        ASSERT_EQ(info->GetMode(), 2);
    }
    std::pair<int32_t, int32_t> Position(bool visor = false) {
        int32_t x = 0, y = 0;
        motors->GetPosition(x, y, visor);
        return {x, y};
    }
    void StoredBlockStatus() {
        uint8_t status = 0;
        uint32_t address = 0;
        int32_t size = 0;
        flash->ConfigDataBlockStatus(2, status, address, size, true);
    }
    std::vector<uint8_t> StoredBlock() {
        uint8_t status = 0;
        uint32_t address = 0;
        int32_t size = 0;
        flash->ConfigDataBlockStatus(2, status, address, size, true);
        return flash->ReadBigMemory(address, static_cast<uint32_t>(size), 2);
    }
    // The sequence a writer of the configuration runs, on the configuration sector.
    void WriteConfigSector(const std::vector<uint8_t>& bytes) {
        misc->Reset(true);
        flash->Unlock(1);
        flash->PrepareSector(ConfigSector, ConfigSector);
        flash->EraseSector(ConfigSector, ConfigSector);
        std::vector<uint8_t> padded = bytes;
        padded.resize((bytes.size() / 512 + 1) * 512, 0xFF);
        flash->WriteToFlash(padded, ConfigAddress, 2);
        flash->Lock();
    }

    std::unique_ptr<q5TableComManager> manager;
    q5TableComManager::Ptr<q5TableComInfo> info;
    q5TableComManager::Ptr<q5TableComMotors> motors;
    q5TableComManager::Ptr<q5TableComMisc> misc;
    q5TableComManager::Ptr<q5TableComFlash> flash;
};

// --- modes, motion -------------------------------------------------------------------------

TEST_F(SimulatedTable, ModesFromStartUpToHoldAndBack) {
    EXPECT_EQ(info->GetMode(), 0);
    EXPECT_EQ(Failure([&] { motors->HoldPosition(true); }),
              "DeviceErrorException: unknown error - 7");
    EXPECT_EQ(Failure([&] { motors->Move(1000, 1000, 300, false, false); }),
              "DeviceErrorException: unknown error - 7");
    EXPECT_EQ(Failure([&] { motors->GoHome(); }),
              "DeviceErrorException: unknown error - 7"); // its hold comes first
    motors->Initialize();
    EXPECT_EQ(info->GetMode(), 2);
    motors->HoldPosition(true);
    EXPECT_EQ(info->GetMode(), 4);
    motors->HoldPosition(false);
    EXPECT_EQ(info->GetMode(), 2);
    misc->Reset(true);
    EXPECT_EQ(info->GetMode(), 1);
    motors->Initialize();
    EXPECT_EQ(info->GetMode(), 2);
}

TEST_F(SimulatedTable, MovesEndWhereTheyWereSent) {
    Ready();
    motors->Move(1000, 2000, 300, false, false);
    EXPECT_EQ(Position(), std::make_pair(1000, 2000));
    EXPECT_EQ(info->GetMode(), 4);
    EXPECT_EQ(Position(true),
              std::make_pair(1000 + Firmware::VisorOffsetX, 2000 + Firmware::VisorOffsetY));
    // Visor coordinates in, table coordinates out.
    motors->Move(1000, 2000, 300, true, false);
    EXPECT_EQ(Position(),
              std::make_pair(1000 - Firmware::VisorOffsetX, 2000 - Firmware::VisorOffsetY));
    EXPECT_EQ(Position(true), std::make_pair(1000, 2000));
    motors->GoHome();
    EXPECT_EQ(Position(), std::make_pair(Firmware::HomeX, Firmware::HomeY));
}

TEST_F(SimulatedTable, HomeLiesInsideTheTableWithRoomToStepAside) {
    EXPECT_GE(Firmware::HomeX - Firmware::FactoryXMin, 10);
    EXPECT_GE(Firmware::FactoryXMax - Firmware::HomeX, 10);
    EXPECT_GE(Firmware::HomeY - Firmware::FactoryYMin, 10);
    EXPECT_GE(Firmware::FactoryYMax - Firmware::HomeY, 10);
    Ready();
    motors->GoHome();
    motors->Move(Firmware::HomeX, Firmware::HomeY + 10, 300, false, false);
    EXPECT_EQ(Position(), std::make_pair(Firmware::HomeX, Firmware::HomeY + 10));
}

// The head's path is the one the ramp data describe, for long, diagonal and short moves.
TEST_F(SimulatedTable, RampDataDescribeTheHeadsPath) {
    Ready();
    const struct {
        int32_t x, y;
        uint16_t speed;
        uint16_t delay;
        bool fullSpeed;
    } cases[] = {
        {4000, 100, 160, 200, true}, {150, 100, 300, 0, true},    {3151, 2977, 500, 50, true},
        {3171, 2977, 300, 0, false}, {3171, 2978, 300, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        motors->SetScanDelay(c.delay);
        double sx = 0, sy = 0;
        Table().HeadPositionAt(NowUs(), sx, sy);
        q5TableComCommand kept = motors->MoveStart(c.x, c.y, c.speed, false, true);
        uint32_t a = 0, b = 0;
        uint16_t speed = 0;
        info->GetRampData(a, b, speed); // while the head moves
        const uint64_t t0 = Table().LastMoveStartUs();
        const double distance = std::hypot(c.x - sx, c.y - sy);
        EXPECT_EQ(speed == c.speed, c.fullSpeed) << speed;
        EXPECT_LE(speed, c.speed);
        EXPECT_GE(speed * b / 100.0, distance); // the trapezoid reaches the target
        EXPECT_LT(speed * b / 100.0 - distance, speed / 100.0);
        for (double t = 0; t <= (a + b) * 0.001; t += 0.0037) {
            double x = 0, y = 0;
            Table().HeadPositionAt(t0 + static_cast<uint64_t>(std::llround(t * 1e6)), x, y);
            const double at = std::llround(t * 1e6) / 1e6;
            EXPECT_NEAR(std::hypot(x - sx, y - sy),
                        std::min(RampDistance(a, b, speed, at), distance), 1e-6)
                << "t " << at;
        }
        motors->MoveEnd(kept);
        // Completed when the head has stopped and the scan delay has passed; the answer then
        // needs its time on the line and the next poll.
        const uint64_t end = t0 + uint64_t(a + b + c.delay) * 1000u;
        EXPECT_GE(NowUs(), end);
        EXPECT_LE(NowUs(), end + 20000u);
        EXPECT_EQ(Position(), std::make_pair(c.x, c.y));
    }
}

TEST_F(SimulatedTable, PlainMovesDoNotWaitTheScanDelay) {
    Ready();
    motors->SetScanDelay(500);
    const uint64_t motion = Table().MotionUs();
    motors->Move(2000, 100, 200, false, false);
    const uint64_t end = NowUs();
    uint32_t a = 0, b = 0;
    uint16_t c = 0;
    info->GetRampData(a, b, c);
    EXPECT_LE(end, Table().LastMoveStartUs() + uint64_t(a + b) * 1000u + 20000u);
    const uint64_t first = uint64_t(a + b) * 1000u;
    EXPECT_EQ(Table().MotionUs() - motion, first);
    // A scan move waits the delay too, but the head moves only for its ramp.
    motors->Move(3000, 100, 200, false, true);
    info->GetRampData(a, b, c);
    EXPECT_GE(NowUs() - end, uint64_t(a + b) * 1000u + 500000u);
    EXPECT_EQ(Table().MotionUs() - motion, first + uint64_t(a + b) * 1000u);
}

TEST_F(SimulatedTable, QueriesAreAnsweredWhileTheHeadMoves) {
    Ready();
    q5TableComCommand kept = motors->MoveStart(6000, 4000, 100, false, false);
    const std::vector<uint8_t> status = info->GetStatus();
    ASSERT_EQ(status.size(), 3u);
    EXPECT_NE(status[0] & 0x08, 0);
    const auto [x, y] = Position();
    EXPECT_GT(x, Firmware::HomeX);
    EXPECT_LT(x, 6000);
    EXPECT_GT(y, Firmware::HomeY);
    EXPECT_FALSE(misc->IsElectrostaticFoilEnabled());
    uint32_t first = 0, second = 0, third = 0;
    info->GetFirmware(first, second, third);
    EXPECT_EQ(second, Firmware::FirmwareVersion);
    // Commands that would change the motion wait for its end.
    EXPECT_EQ(Failure([&] { motors->HoldPosition(false); }), "DeviceErrorException: Device busy.");
    EXPECT_EQ(Failure([&] { motors->SetScanDelay(10); }), "DeviceErrorException: Device busy.");
    EXPECT_EQ(Failure([&] { motors->Move(1, 1, 100, false, false); }),
              "DeviceErrorException: Device busy.");
    motors->MoveEnd(kept);
    EXPECT_EQ(Position(), std::make_pair(6000, 4000));
    EXPECT_EQ(info->GetStatus()[0] & 0x08, 0);
}

TEST_F(SimulatedTable, ControllerRefusesMovesOutsideItsLimits) {
    Ready();
    // The library would allow faster moves than this table's flash says.
    motors->SetLimits(0, 0, 0, 0, 1, 1000);
    const struct {
        int32_t x, y;
        uint16_t speed;
        bool visor;
        std::string failure;
    } cases[] = {
        {Firmware::FactoryXMax + 1, 100, 300, false,
         "IllegalPositionException: Position out of range."},
        {-1, 100, 300, false, "IllegalPositionException: Position out of range."},
        {100, Firmware::FactoryYMax + 1, 300, false,
         "IllegalPositionException: Position out of range."},
        {Firmware::VisorOffsetX - 1, 1000, 300, true,
         "IllegalPositionException: Position out of range."},
        {100, 100, Firmware::FactoryMaxSpeed + 1, false, "ResourceException: Speed out of range."},
        {Firmware::FactoryXMax, Firmware::FactoryYMax, Firmware::FactoryMaxSpeed, false, ""},
        {Firmware::FactoryXMin, Firmware::FactoryYMin, Firmware::FactoryMaxSpeed, false, ""},
        {Firmware::FactoryXMin + 10, Firmware::FactoryYMin, 1, false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Failure([&] { motors->Move(c.x, c.y, c.speed, c.visor, false); }), c.failure)
            << c.x << "," << c.y;
    EXPECT_EQ(Position(), std::make_pair(Firmware::FactoryXMin + 10, Firmware::FactoryYMin));
}

TEST_F(SimulatedTable, CountersFollowTheMotion) {
    const TableMetrics before = info->GetTableMetrics();
    Ready();
    motors->GoHome();
    motors->Move(Firmware::HomeX + 300, Firmware::HomeY, 300, false, false);
    motors->Move(Firmware::HomeX + 300, Firmware::HomeY + 400, 300, false, false);
    TableMetrics m = info->GetTableMetrics();
    EXPECT_EQ(m.AbsHomeMovements, before.AbsHomeMovements + 1);
    EXPECT_EQ(m.RelHomeMovements, 1u);
    EXPECT_EQ(m.AbsMovements, before.AbsMovements + 2);
    EXPECT_EQ(m.RelMovements, 2u);
    EXPECT_EQ(m.RelDistance, 700u);
    EXPECT_EQ(m.AbsDistance, before.AbsDistance + 700);
    misc->Reset(true);
    m = info->GetTableMetrics();
    EXPECT_EQ(m.Resets, before.Resets + 1);
    EXPECT_EQ(m.RelMovements, 0u);
    EXPECT_EQ(m.RelHomeMovements, 0u);
    EXPECT_EQ(m.RelDistance, 0u);
    EXPECT_EQ(m.AbsMovements, before.AbsMovements + 2);
}

TEST_F(SimulatedTable, ControllerInformation) {
    uint32_t first = 0, second = 0, third = 0;
    info->GetFirmware(first, second, third);
    EXPECT_EQ(first, Firmware::HardwareRevision);
    EXPECT_EQ(second, Firmware::FirmwareVersion);
    EXPECT_EQ(third, Firmware::FirmwareBuild);
    int32_t d[6] = {};
    info->GetControllerDeviation(d[0], d[1], d[2], d[3], d[4], d[5]);
    EXPECT_EQ(d[3], -4);
    info->GetControllerInfo(first, second);
    EXPECT_EQ(second, 2u);
}

// --- foil, current, reset -----------------------------------------------------------------

TEST_F(SimulatedTable, FoilAndItsButton) {
    EXPECT_FALSE(misc->IsElectrostaticFoilEnabled());
    EXPECT_TRUE(misc->IsElectrostaticFoilButtonEnabled());
    misc->ElectrostaticFoil(true);
    misc->ElectrostaticFoilButton(false);
    EXPECT_TRUE(misc->IsElectrostaticFoilEnabled());
    EXPECT_FALSE(misc->IsElectrostaticFoilButtonEnabled());
    EXPECT_EQ(info->GetStatus()[1] & 0x03, 0x03);
    misc->ElectrostaticFoilButton(true);
    EXPECT_TRUE(misc->IsElectrostaticFoilButtonEnabled());
    misc->Reset(true);
    EXPECT_FALSE(misc->IsElectrostaticFoilEnabled());
}

TEST_F(SimulatedTable, CurrentSenseSeesOnlyDrawsWhileTheInterruptIsOn) {
    const struct {
        bool interruptOn;
        bool draw;
        bool measured;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const auto& c : cases) {
        misc->Q5CurrentInterrupt(false);
        misc->Q5CurrentInterrupt(c.interruptOn);
        if (c.draw)
            Table().InstrumentDrewCurrent(NowUs());
        EXPECT_EQ(misc->WasQ5CurrentMeasured(), c.measured);
    }
    // Switching the interrupt again starts a new measurement.
    misc->Q5CurrentInterrupt(true);
    Table().InstrumentDrewCurrent(NowUs());
    misc->Q5CurrentInterrupt(false);
    misc->Q5CurrentInterrupt(true);
    EXPECT_FALSE(misc->WasQ5CurrentMeasured());
}

TEST_F(SimulatedTable, ResetStopsTheHeadAndTheControllerRestarts) {
    Ready();
    q5TableComCommand kept = motors->MoveStart(6000, 100, 50, false, false);
    misc->Reset(false);
    // Commands during the restart are lost.
    EXPECT_EQ(Failure([&] { info->GetStatus(); }), "CommunicationTimeoutException: Read timeout.");
    EXPECT_EQ(info->GetMode(), 1);
    // The move's end never comes: the controller forgot it.
    kept.completionTimeout = 3000;
    EXPECT_EQ(Failure([&] { motors->MoveEnd(kept); }),
              "CommunicationTimeoutException: Read timeout.");
    double x = 0, y = 0;
    Table().HeadPositionAt(NowUs(), x, y);
    EXPECT_GT(x, Firmware::HomeX);
    EXPECT_LT(x, 6000);
}

// --- flash and the configuration block -------------------------------------------------------

TEST_F(SimulatedTable, FactoryConfigurationBlock) {
    uint8_t status = 0;
    uint32_t address = 0;
    int32_t second = 0;
    EXPECT_EQ(flash->ConfigDataBlockStatus(2, status, address, second, true), 0);
    EXPECT_EQ(address, ConfigAddress);
    EXPECT_EQ(second, 360);
    EXPECT_EQ(status, Firmware::BlockVersion);

    const std::vector<uint8_t> block = StoredBlock();
    ASSERT_EQ(block.size(), 360u);
    EXPECT_EQ(Long(block, 0), 360);
    EXPECT_EQ(std::string(block.begin() + 4, block.begin() + 8), "V2.1");
    uint32_t sum = static_cast<uint32_t>(Long(block, 356));
    for (size_t i = 0; i < 356; ++i)
        sum += block[i];
    EXPECT_EQ(sum, 0u) << "checksum";
    EXPECT_EQ(Long(block, OffsetOfMotorId(1009)), Firmware::FactoryXMin);
    EXPECT_EQ(Long(block, OffsetOfMotorId(1010)), Firmware::FactoryXMax);
    EXPECT_EQ(Long(block, OffsetOfMotorId(1011)), Firmware::FactoryYMin);
    EXPECT_EQ(Long(block, OffsetOfMotorId(1012)), Firmware::FactoryYMax);
    EXPECT_EQ(Long(block, OffsetOfMotorId(1013)), Firmware::FactoryMaxSpeed);
    for (size_t i = 0; i < 36; ++i) {
        float white = 0;
        std::memcpy(&white, &block[WhiteOffset + 4 * i], 4);
        EXPECT_GT(white, 0.5f) << i;
        EXPECT_LT(white, 1.0f) << i;
    }

    EXPECT_EQ(flash->ConfigDataBlockStatus(3, status, address, second, true), 0);
    EXPECT_EQ(status, Firmware::BlockVersion);
    EXPECT_EQ(address, ConfigAddress);
    EXPECT_EQ(second, Firmware::BlockValue);
}

TEST_F(SimulatedTable, WrittenBlockGivesTheMotorsTheirLimits) {
    std::vector<uint8_t> block = Firmware::FactoryBlock();
    PutLong(block, OffsetOfMotorId(1010), 3000);
    Seal(block);
    WriteConfigSector(block);
    EXPECT_EQ(flash->ReadBigMemory(ConfigAddress, 360, 2), block);
    std::vector<uint8_t> rest(152, 0xFF);
    EXPECT_EQ(flash->ReadMemory(ConfigAddress + 360, 152, 0), rest);

    Ready();
    EXPECT_EQ(Failure([&] { motors->Move(3001, 100, 300, false, false); }),
              "IllegalPositionException: Position out of range.");
    motors->Move(3000, 100, 300, false, false);
}

TEST_F(SimulatedTable, MissingOrBrokenBlock) {
    q5sim_firmware_remove_config_block(0);
    uint8_t status = 0;
    uint32_t address = 0;
    int32_t second = 0;
    EXPECT_EQ(Failure([&] { flash->ConfigDataBlockStatus(2, status, address, second, true); }),
              "FirmwareException: No config block.");
    EXPECT_EQ(flash->ConfigDataBlockStatus(2, status, address, second, false), 1);
    EXPECT_EQ(flash->ConfigDataBlockStatus(3, status, address, second, true), 0);
    misc->Reset(true);
    EXPECT_EQ(Failure([&] { Position(); }), "FirmwareException: No config block.");
    EXPECT_EQ(Failure([&] { motors->Initialize(); }),
              "DeviceErrorException: Device initialization failed : No configuration data "
              "available. (8).");

    std::vector<uint8_t> broken = Firmware::FactoryBlock();
    broken[100] ^= 0x01;
    WriteConfigSector(broken);
    // The controller does not judge the block it hands out; it reports it as present.
    EXPECT_EQ(flash->ConfigDataBlockStatus(2, status, address, second, true), 0);
    // The controller reads its block when it starts.
    misc->Reset(true);
    EXPECT_EQ(Failure([&] { Position(); }), "FirmwareException: Logical error in config block.");
    EXPECT_EQ(
        Failure([&] { motors->Initialize(); }),
        "DeviceErrorException: Device initialization failed : Invalid configuration data. (9).");
}

TEST_F(SimulatedTable, FlashRules) {
    const std::vector<uint8_t> piece(256, 0x42);
    const struct {
        const char* name;
        std::function<void()> setup;
        std::function<void()> operation;
        std::string failure;
    } cases[] = {
        {"locked", [] {}, [&] { flash->PrepareSector(2, 2); },
         "Can't prepare sector: sector locked (7)."},
        {"erase without prepare", [&] { flash->Unlock(2); }, [&] { flash->EraseSector(2, 2); },
         "Can't erase sector: sector not prepared for write operation (8)."},
        {"copy without prepare", [&] { flash->Unlock(2); },
         [&] { flash->CopyRamToFlash(0x4000, 0, 512); },
         "Can't copy ram to flash: sector not prepared for write operation (8)."},
        {"program over data", [&] { flash->Unlock(1); },
         [&] {
             flash->PrepareSector(ConfigSector, ConfigSector);
             flash->CopyRamToFlash(ConfigAddress, 0, 512);
         },
         "Can't copy ram to flash: sector not prepared for write operation (8)."},
        {"configuration sector when ready", [&] { motors->Initialize(); },
         [&] {
             flash->Unlock(1);
             flash->PrepareSector(ConfigSector, ConfigSector);
         },
         "Can't prepare sector: Config data only in 'S' mode writeable (12)."},
        {"interval", [&] { flash->Unlock(2); }, [&] { flash->PrepareSector(5, 3); },
         "Can't prepare sector: interval (3)."},
        {"program block", [] {}, [&] { flash->Unlock(0); }, "Can't unlock: Unlockable block (11)."},
        {"alignment", [&] { flash->Unlock(2); },
         [&] {
             flash->PrepareSector(2, 2);
             flash->CopyRamToFlash(0x4010, 0, 512);
         },
         "Can't copy ram to flash: address aligment (4)."},
        {"ram range", [&] { flash->Unlock(2); },
         [&] {
             flash->PrepareSector(2, 2);
             flash->CopyRamToFlash(0x4000, 0x0F00, 512);
         },
         "Can't copy ram to flash: invalid destination or block size (5)."},
        {"ram write past the buffer", [] {}, [&] { flash->WriteToRam(piece, 0x0F80, 0); },
         "Can't write to ram: invalid destination or block size (5)."},
        {"read past the end", [] {}, [&] { flash->ReadMemory(0x1DF80, 256, 0); },
         "Can't read memory: FLASH address boundary (9)."},
        {"locked again", [&] { flash->Unlock(2); },
         [&] {
             flash->Lock();
             flash->PrepareSector(2, 2);
         },
         "Can't prepare sector: sector locked (7)."},
        {"write refused mid-way",
         [&] {
             flash->Unlock(2);
             flash->PrepareSector(2, 2);
             flash->EraseSector(2, 2);
             q5sim_firmware_fail_flash_write(0, 3, 6);
         },
         [&] { flash->WriteToFlash(std::vector<uint8_t>(1024, 1), 0x4000, 2); },
         "Can't copy ram to flash: FLASH busy (6)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Disconnect();
        q5sim::World::Reset();
        Connect();
        c.setup();
        EXPECT_EQ(Failure(c.operation), "FirmwareException: " + c.failure);
    }
}

TEST_F(SimulatedTable, ProgrammedDataReadsBack) {
    std::vector<uint8_t> data(1024);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7 + 3);
    flash->Unlock(2);
    flash->PrepareSector(14, 14);
    flash->EraseSector(14, 14);
    flash->WriteToFlash(data, 14 * 8192 + 4096, 2);
    EXPECT_EQ(flash->ReadBigMemory(14 * 8192 + 4096, 1024, 2), data);
    // The program sector is there to read, never to write.
    EXPECT_NE(flash->ReadMemory(0, 16, 0), std::vector<uint8_t>(16, 0xFF));
}

TEST_F(SimulatedTable, RawFramesThroughTheManager) {
    manager->WriteSerialData(";a0");
    const std::string answer = manager->ReadSerialData(100, 100);
    EXPECT_EQ(answer.substr(0, 5), ":$a00");
    EXPECT_EQ(answer.size(), 14u);
    EXPECT_EQ(q5sim_firmware_commands_received(0, "a0"), 1);

    // A wrong unlock identifier, and a frame the controller does not know.
    manager->WriteSerialData(";uA123456");
    EXPECT_EQ(manager->ReadSerialData(100, 100), AnswerFrame('$', "uA", "A"));
    manager->WriteSerialData(";x1");
    EXPECT_EQ(manager->ReadSerialData(100, 100), AnswerFrame('&', "x1", ""));
    manager->WriteSerialData(";u9000");
    EXPECT_EQ(manager->ReadSerialData(100, 100), AnswerFrame('$', "u9", "2"));
    // Without a start character there is no frame, and nothing to answer.
    manager->WriteSerialData("");
    EXPECT_EQ(manager->ReadSerialData(100, 100), "");
    EXPECT_EQ(manager->ReadSerialData(0, 100000), "");
}

// --- faults --------------------------------------------------------------------------------

TEST_F(SimulatedTable, InjectedFaults) {
    const struct {
        const char* name;
        std::function<void()> inject;
        std::function<void()> operation;
        std::string failure;
    } cases[] = {
        {"busy", [] { q5sim_firmware_busy(0, 1); }, [&] { info->GetStatus(); },
         "DeviceErrorException: Device busy."},
        {"rejected", [] { q5sim_firmware_reject(0, 1); }, [&] { info->GetStatus(); },
         "GeneralCommunicationException: Invalid command (NAK)."},
        {"lost", [] { q5sim_firmware_lose_answers(0, 1); }, [&] { info->GetStatus(); },
         "CommunicationTimeoutException: Read timeout."},
        {"lost, retried", [] { q5sim_firmware_lose_answers(0, 1); },
         [&] { flash->ReadMemory(0x2000, 16, 2); }, ""},
        {"late", [] { q5sim_firmware_late_answer(0, 2500); }, [&] { info->GetStatus(); },
         "CommunicationTimeoutException: Read timeout."},
        {"slightly late", [] { q5sim_firmware_late_answer(0, 1500); }, [&] { info->GetStatus(); },
         ""},
        {"foreign", [] { q5sim_firmware_foreign_answers(0, 4); }, [&] { info->GetStatus(); }, ""},
        {"corrupt", [] { q5sim_firmware_corrupt_checksums(0, 1); }, [&] { info->GetStatus(); },
         "CommunicationDataException: Checksum not valid."},
        {"corrupt, retried", [] { q5sim_firmware_corrupt_checksums(0, 1); },
         [&] { flash->ReadMemory(0x2000, 16, 2); }, ""},
        {"stray", [] { q5sim_firmware_stray_bytes(0, "\x13garbage", 8); },
         [&] { info->GetStatus(); }, ""},
        {"reset refused", [] { q5sim_firmware_force_error(0, "r", 3); }, [&] { misc->Reset(true); },
         "TableException: Can't reset table (3)."},
        {"no plate",
         [&] {
             motors->Initialize();
             q5sim_firmware_force_error(0, "i1", 5);
         },
         [&] { motors->GoHome(); }, "DeviceErrorException: Can't find white plate (5)."},
        {"encoder", [] { q5sim_firmware_force_error(0, "p", 2); }, [&] { Position(); },
         "FirmwareException: Logical error in config block."},
        {"flash", [] { q5sim_firmware_force_error(0, "uB", 6); }, [&] { flash->Lock(); },
         "FirmwareException: Can't Lock: FLASH busy (6)."},
        {"block status", [] { q5sim_firmware_force_error(0, "k2", 2); },
         [&] { StoredBlockStatus(); }, "FirmwareException: Checksum error in config block."},
        {"block status, other code", [] { q5sim_firmware_force_error(0, "k2", 3); },
         [&] { StoredBlockStatus(); }, "FirmwareException: Can't get config block (3)"},
        {"encoder, other code", [] { q5sim_firmware_force_error(0, "p1", 3); },
         [&] { Position(true); }, "DeviceErrorException: unknown error - 3"},
        {"five answers for others",
         [] {
             std::string others;
             for (int i = 0; i < 5; ++i)
                 others += AnswerFrame('$', "a5", "001020002");
             q5sim_firmware_stray_bytes(0, others.data(), int(others.size()));
         },
         [&] { info->GetStatus(); }, "GeneralCommunicationException: Unknown acknowledge."},
        // Answers damaged on the line instead of by the controller.
        {"start character damaged", [] { q5sim_converter_corrupt_bytes(0, Q5SIM_TO_HOST, 1); },
         [&] { info->GetStatus(); }, "CommunicationTimeoutException: Missing ':'."},
        {"end never comes",
         [] {
             q5sim_firmware_lose_answers(0, 1);
             q5sim_converter_inject_stray(0, ":!a00xyz", 8);
         },
         [&] { info->GetStatus(); }, "CommunicationTimeoutException: Missing CR."},
        {"unknown kind",
         [] {
             q5sim_firmware_lose_answers(0, 1);
             q5sim_converter_inject_stray(0, ":%a00000", 8);
         },
         [&] { info->GetStatus(); }, "CommunicationDataException: No valid acknowledge."},
        {"bad error character",
         [] {
             const std::string bad = AnswerFrame('$', "s1", "-");
             q5sim_firmware_lose_answers(0, 1);
             q5sim_converter_inject_stray(0, bad.data(), int(bad.size()));
         },
         [&] { motors->HoldPosition(true); }, "CommunicationDataException: Invalid error byte."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Disconnect();
        q5sim::World::Reset();
        Connect();
        c.inject();
        EXPECT_EQ(Failure(c.operation), c.failure);
        // Whatever happened, the link is usable again for the next exchange.
        q5sim_firmware_clear_faults(0);
        uint32_t a = 0, b = 0, d = 0;
        info->GetFirmware(a, b, d);
        EXPECT_EQ(b, Firmware::FirmwareVersion);
    }
}

// Forced errors queue, one command each: the exact letters' errors in the order they were
// forced, then those of the whole kind, then the command is carried out again.
TEST_F(SimulatedTable, ForcedErrorsQueue) {
    Ready();
    q5sim_firmware_force_error(0, "m", 4);
    q5sim_firmware_force_error(0, "m0", 1);
    q5sim_firmware_force_error(0, "m0", 3);
    const char* const failures[] = {"IllegalPositionException: Position out of range.",
                                    "PositionNotReachedException: Maximum accuracy exceeded.",
                                    "PositionNotReachedException: Current limit reached.", ""};
    for (const char* failure : failures)
        EXPECT_EQ(Failure([&] { motors->Move(500, 500, 300, false, false); }), failure);
    EXPECT_EQ(q5sim_firmware_commands_received(0, "m0"), 4);
}

TEST_F(SimulatedTable, EveryMoveAndInitialisationCodeReachesTheLibrary) {
    Ready();
    const std::pair<int, std::string> moves[] = {
        {1, "IllegalPositionException: Position out of range."},
        {2, "ResourceException: Speed out of range."},
        {3, "PositionNotReachedException: Maximum accuracy exceeded."},
        {4, "PositionNotReachedException: Current limit reached."},
        {8, "FirmwareException: No configuration data available."},
        {9, "FirmwareException: Invalid configuration data."},
        {12, "DeviceErrorException: unknown error - 12"},
    };
    for (const auto& [code, failure] : moves) {
        q5sim_firmware_force_error(0, "m0", code);
        EXPECT_EQ(Failure([&] { motors->Move(500, 500, 300, false, false); }), failure);
    }
    for (int code = 1; code <= 11; ++code) {
        q5sim_firmware_force_error(0, "i0", code);
        EXPECT_EQ(Failure([&] { motors->Initialize(); }),
                  "DeviceErrorException: Device initialization failed : " +
                      q5test::InitialisationErrorText(code) + " (" + std::to_string(code) + ").");
    }
    for (int code = 0; code <= 13; ++code) {
        q5sim_firmware_force_error(0, "u0", code);
        EXPECT_EQ(Failure([&] { flash->PrepareSector(1, 1); }),
                  code == 0 ? std::string()
                            : "FirmwareException: Can't prepare sector: " +
                                  q5test::FlashErrorText(code) + ".");
    }
}

// --- the connection manager ----------------------------------------------------------------

TEST_F(SimulatedTable, ManagerConnection) {
    EXPECT_TRUE(manager->IsTableConnected());
    EXPECT_EQ(manager->GetSerialNumber(), "10000001");
    manager->WriteToSerialLogFile("anything at all\n");
    EXPECT_TRUE(manager->IsTableConnected());

    q5sim_converter_set_serial(0, "");
    EXPECT_FALSE(manager->IsTableConnected());
    EXPECT_EQ(manager->GetSerialNumber(), "");
    q5sim_converter_unplug(0, 1);
    EXPECT_FALSE(manager->IsTableConnected());
}

TEST_F(SimulatedTable, GroupsKeepTheLinkAfterTheManager) {
    auto kept = manager->GetInfo();
    Disconnect();
    EXPECT_TRUE(q5sim::World::Get().GetConverter(0).IsClaimed());
    EXPECT_EQ(kept->GetMode(), 0);
    kept = nullptr;
    EXPECT_FALSE(q5sim::World::Get().GetConverter(0).IsClaimed());
}

TEST(ManagerWithoutTable, ConstructionFailsAndNamesItself) {
    q5sim::World::Reset();
    try {
        q5TableComManager manager(1);
        FAIL() << "a manager for a missing converter";
    } catch (const CommunicationException& e) {
        EXPECT_EQ(std::string(e.what()).find("Unable to open device"), 0u) << e.what();
        const std::string trace = e.TraceText();
        EXPECT_NE(trace.find("q5TableComManager::q5TableComManager"), std::string::npos) << trace;
        EXPECT_NE(trace.find("q5TableComManager::Initialize"), std::string::npos) << trace;
    }
    EXPECT_FALSE(q5sim::World::Get().GetConverter(0).IsClaimed());
}

} // namespace
