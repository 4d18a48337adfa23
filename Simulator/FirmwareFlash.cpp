// SPDX-License-Identifier: MIT
// The controller's flash memory: RAM buffer, unlock, prepare, erase, program, read, and the
// configuration block it keeps in its configuration sector.
#include "Firmware.h"

#include "q5TableIds.h"
#include "q5TableSettings.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace q5sim {

namespace {

namespace Settings = Varneth::DeviceDriver::Q5T::Settings;

// Controller error codes of the flash commands.
enum FlashCode : uint8_t {
    NoError = 0,
    UnknownCommand = 1,
    CommandLength = 2,
    Interval = 3,
    Alignment = 4,
    InvalidSize = 5,
    SectorLocked = 7,
    NotPrepared = 8,
    AddressBoundary = 9,
    WrongUnlockId = 10,
    Unlockable = 11,
    ConfigOnlyInStartup = 12,
};

constexpr uint32_t LastSector = 14;
constexpr uint32_t MaximumRead = 256;
constexpr uint32_t ProgramAlignment = 256;
constexpr uint32_t RamAlignment = 4;
constexpr uint32_t ErasedWord = 0xFFFFFFFFu;
constexpr uint32_t MaximumBlock = 8192;
// The block must reach id 1013, the maximum speed, for the motors to run.
constexpr uint32_t MotorSettingsEnd = 64;

// Byte offsets of the factory layout: the size, then the default ids in order.
constexpr size_t LabelOffset = 4;
constexpr size_t ValueOffset = 8;
constexpr size_t MotorOffset = 12; // ids 1001 to 1014
constexpr size_t WhiteOffset = 88; // id 3000, WhiteCount floats
constexpr size_t WhiteTimeOffset = 232;
constexpr size_t WhiteCount = Q5_SPECTRAL_VALUES;
// The white base measured at the factory, and when (2025-07-01 00:00 UTC).
constexpr uint32_t FactoryWhiteTime = 1751328000u;

uint32_t Get32(const std::vector<uint8_t>& bytes, size_t offset) {
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 |
           uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24;
}

void Put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    for (size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The block's checksum: minus the sum of every byte before it, so that all bytes of a valid
// block, checksum included, add up to 0.
uint32_t BlockChecksum(const std::vector<uint8_t>& bytes, size_t begin, size_t length) {
    uint32_t sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum -= bytes[begin + i];
    return sum;
}

void Seal(std::vector<uint8_t>& block) {
    Put32(block, block.size() - 4, BlockChecksum(block, 0, block.size() - 4));
}

bool AllDecimal(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

} // namespace

std::vector<uint8_t> Firmware::FactoryBlock() {
    std::vector<uint8_t> block(FactoryBlockSize, 0);
    // Every long defaults to -1; floats to 0.0.
    for (size_t offset = 0; offset < block.size(); offset += 4)
        Put32(block, offset, ErasedWord);
    Put32(block, 0, FactoryBlockSize);
    const char label[4] = {'V', char('0' + BlockVersion / 10), '.', char('0' + BlockVersion % 10)};
    std::memcpy(&block[LabelOffset], label, 4);
    Put32(block, ValueOffset, static_cast<uint32_t>(BlockValue));
    const int32_t motors[5] = {FactoryXMin, FactoryXMax, FactoryYMin, FactoryYMax, FactoryMaxSpeed};
    for (size_t i = 0; i < 5; ++i) // ids 1009 to 1013
        Put32(block, MotorOffset + 4 * (8 + i), static_cast<uint32_t>(motors[i]));
    for (size_t i = 0; i < WhiteCount; ++i) {
        const float white = 0.862f + 0.0015f * float(i);
        uint32_t bits = 0;
        std::memcpy(&bits, &white, 4);
        Put32(block, WhiteOffset + 4 * i, bits);
    }
    Put32(block, WhiteTimeOffset, FactoryWhiteTime);
    Put32(block, WhiteTimeOffset + 8, 0); // id 3003, 0.0
    Seal(block);
    return block;
}

void Firmware::RemoveConfigBlock() {
    std::fill(flash_.begin() + ConfigAddress, flash_.begin() + ConfigAddress + SectorSize, 0xFF);
}

void Firmware::ClearWhiteBase() {
    uint32_t size = Get32(flash_, ConfigAddress);
    if (size < WhiteTimeOffset + 4 || size > MaximumBlock)
        size = FactoryBlockSize;
    std::vector<uint8_t> block(flash_.begin() + ConfigAddress,
                               flash_.begin() + ConfigAddress + size);
    if (Get32(block, 0) != size)
        block = FactoryBlock();
    std::fill(block.begin() + WhiteOffset, block.begin() + WhiteOffset + 4 * WhiteCount, 0);
    Seal(block);
    std::copy(block.begin(), block.end(), flash_.begin() + ConfigAddress);
}

void Firmware::LoadConfig() {
    const uint32_t size = Get32(flash_, ConfigAddress);
    if (size == ErasedWord) {
        config_ = ConfigState::Missing;
        return;
    }
    config_ = ConfigState::Invalid;
    if (size < MotorSettingsEnd + 4 || size > MaximumBlock ||
        BlockChecksum(flash_, ConfigAddress, size - 4) != Get32(flash_, ConfigAddress + size - 4))
        return;
    namespace Ids = Varneth::DeviceDriver::Q5T::Ids;
    const auto id = [this](uint16_t number) {
        return static_cast<int32_t>(
            Get32(flash_, ConfigAddress + MotorOffset + 4 * (number - Ids::FirstMotorSetting)));
    };
    if (id(Ids::MotorXMinimum) >= id(Ids::MotorXMaximum) ||
        id(Ids::MotorYMinimum) >= id(Ids::MotorYMaximum) || id(Ids::MaximumSpeed) < 1 ||
        id(Ids::MaximumSpeed) > 0xFFFF)
        return;
    xMin_ = id(Ids::MotorXMinimum);
    xMax_ = id(Ids::MotorXMaximum);
    yMin_ = id(Ids::MotorYMinimum);
    yMax_ = id(Ids::MotorYMaximum);
    maxSpeed_ = static_cast<uint16_t>(id(Ids::MaximumSpeed));
    config_ = ConfigState::Valid;
}

int Firmware::UnlockBlockOf(uint32_t sector) const {
    return sector == 0 ? 0 : sector == ConfigSector ? 1 : 2;
}

void Firmware::FlashPrepare(const Frame& frame, uint64_t us) {
    Complete(frame, us, Prepare(frame.parameters, frame.letters[1] == '2'));
}

void Firmware::FlashWrite(const Frame& frame, uint64_t us) {
    uint8_t code = 0;
    if (faults_.flashWriteFailsAt > 0 && --faults_.flashWriteFailsAt == 0)
        code = faults_.flashWriteFailCode;
    else
        code = frame.letters[1] == '9' ? WriteRam(frame.parameters) : CopyRam(frame.parameters);
    Complete(frame, us, code);
}

void Firmware::FlashRead(const Frame& frame, uint64_t us) {
    uint8_t code = NoError;
    std::string data;
    if (!ReadMemory(frame.parameters, code, data))
        return Reject(frame, us);
    Complete(frame, us, code, data);
}

void Firmware::FlashUnlock(const Frame& frame, uint64_t us) {
    Complete(frame, us, Unlock(frame.parameters));
}

void Firmware::FlashLock(const Frame& frame, uint64_t us) {
    if (!frame.parameters.empty())
        return Complete(frame, us, CommandLength);
    std::fill(std::begin(unlocked_), std::end(unlocked_), false);
    prepared_.reset();
    Complete(frame, us, NoError);
}

void Firmware::FlashUnknown(const Frame& frame, uint64_t us) {
    Complete(frame, us, UnknownCommand);
}

uint8_t Firmware::Prepare(const std::string& parameters, bool erase) {
    uint32_t first = 0, last = 0;
    if (parameters.size() != 2 || !ParseHex(parameters.substr(0, 1), first) ||
        !ParseHex(parameters.substr(1, 1), last))
        return CommandLength;
    if (first < 1 || last > LastSector || first > last)
        return Interval;
    for (uint32_t sector = first; sector <= last; ++sector) {
        if (!unlocked_[UnlockBlockOf(sector)])
            return SectorLocked;
        if (sector == ConfigSector && !StartupMode())
            return ConfigOnlyInStartup;
        if (erase && !prepared_[sector])
            return NotPrepared;
    }
    for (uint32_t sector = first; sector <= last; ++sector) {
        prepared_[sector] = !erase;
        if (erase)
            std::fill(flash_.begin() + sector * SectorSize,
                      flash_.begin() + (sector + 1) * SectorSize, 0xFF);
    }
    return NoError;
}

uint8_t Firmware::CopyRam(const std::string& parameters) {
    uint32_t address = 0, ramAddress = 0;
    if (parameters.size() != 10 || !ParseHex(parameters.substr(0, 5), address) ||
        !ParseHex(parameters.substr(5, 4), ramAddress))
        return CommandLength;
    uint32_t count = 0;
    switch (parameters[9]) {
    case '3':
        count = 512;
        break;
    case '4':
        count = 1024;
        break;
    case '6':
        count = 4096;
        break;
    default:
        return InvalidSize;
    }
    if (address % ProgramAlignment != 0 || ramAddress % RamAlignment != 0)
        return Alignment;
    if (address < SectorSize || address + count > FlashSize)
        return AddressBoundary;
    if (ramAddress + count > RamSize)
        return InvalidSize;
    const uint32_t first = address / SectorSize, last = (address + count - 1) / SectorSize;
    for (uint32_t sector = first; sector <= last; ++sector) {
        if (!unlocked_[UnlockBlockOf(sector)])
            return SectorLocked;
        if (sector == ConfigSector && !StartupMode())
            return ConfigOnlyInStartup;
        if (!prepared_[sector])
            return NotPrepared;
    }
    // Programming only clears bits: a target that was not erased cannot take the data.
    if (!std::all_of(flash_.begin() + address, flash_.begin() + address + count,
                     [](uint8_t b) { return b == 0xFF; }))
        return NotPrepared;
    std::copy(ram_.begin() + ramAddress, ram_.begin() + ramAddress + count,
              flash_.begin() + address);
    for (uint32_t sector = first; sector <= last; ++sector)
        prepared_[sector] = false;
    return NoError;
}

uint8_t Firmware::WriteRam(const std::string& parameters) {
    uint32_t ramAddress = 0;
    if (parameters.size() < 5 || !ParseHex(parameters.substr(0, 4), ramAddress))
        return CommandLength;
    const uint32_t count = parameters[4] == '1' ? 128 : parameters[4] == '2' ? 256 : 0;
    if (count == 0)
        return InvalidSize;
    if (parameters.size() != 5 + 2 * count)
        return CommandLength;
    if (ramAddress % RamAlignment != 0)
        return Alignment;
    if (ramAddress + count > RamSize)
        return InvalidSize;
    std::vector<uint8_t> bytes(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t value = 0;
        if (!ParseHex(parameters.substr(5 + 2 * i, 2), value))
            return CommandLength;
        bytes[i] = static_cast<uint8_t>(value);
    }
    std::copy(bytes.begin(), bytes.end(), ram_.begin() + ramAddress);
    return NoError;
}

uint8_t Firmware::Unlock(const std::string& parameters) {
    if (parameters.size() != Settings::UnlockIdentifierDigits || !AllDecimal(parameters))
        return CommandLength;
    const uint32_t identifier = static_cast<uint32_t>(std::stoul(parameters));
    const auto* const begin = std::begin(Settings::UnlockIdentifiers);
    const auto* const found = std::find(begin, std::end(Settings::UnlockIdentifiers), identifier);
    if (found == std::end(Settings::UnlockIdentifiers))
        return WrongUnlockId;
    const size_t block = static_cast<size_t>(found - begin);
    // Block 0 is the controller's own program.
    if (block == 0)
        return Unlockable;
    unlocked_[block] = true;
    return NoError;
}

bool Firmware::ReadMemory(const std::string& parameters, uint8_t& code, std::string& data) const {
    uint32_t address = 0, count = 0;
    if (parameters.size() != 12 || !ParseHex(parameters.substr(0, 8), address) ||
        !ParseHex(parameters.substr(8, 4), count))
        return false;
    if (count > MaximumRead) {
        code = InvalidSize;
        return true;
    }
    // An answer always has the length the command asked for, so the host stays in step.
    if (address >= FlashSize || count > FlashSize - address) {
        code = AddressBoundary;
        data.assign(2 * count, '0');
        return true;
    }
    for (uint32_t i = 0; i < count; ++i)
        data += Hex(flash_[address + i], 2);
    return true;
}

std::string Firmware::BlockStatus(char block, uint8_t& code) const {
    uint32_t status = 0, first = 0, second = 0;
    code = NoError;
    switch (block) {
    case '0': // the controller's program
        status = FirmwareBuild;
        second = SectorSize;
        break;
    case '1': // the state of the flash interface
        for (size_t i = 0; i < 3; ++i)
            status |= unlocked_[i] ? 1u << i : 0u;
        first = static_cast<uint32_t>(prepared_.to_ulong());
        break;
    case '2': { // the stored block
        const uint32_t size = Get32(flash_, ConfigAddress);
        if (size == ErasedWord) {
            code = 1;
            break;
        }
        const uint8_t* label = &flash_[ConfigAddress + LabelOffset];
        if (label[0] == 'V' && label[2] == '.' && std::isdigit(label[1]) && std::isdigit(label[3]))
            status = uint32_t(label[1] - '0') * 10 + uint32_t(label[3] - '0');
        first = ConfigAddress;
        second = size;
        break;
    }
    case '3': // where a new block goes
        status = newBlock_.version;
        first = newBlock_.address;
        second = static_cast<uint32_t>(newBlock_.value);
        break;
    default:
        code = UnknownCommand;
    }
    return Hex(status, 2) + Hex(first, 4) + Hex(second, 8);
}

} // namespace q5sim
