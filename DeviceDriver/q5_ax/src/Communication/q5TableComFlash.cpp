// SPDX-License-Identifier: MIT
#include "Communication/q5TableComFlash.h"

#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/HexStringHelper.h"
#include "Utilities/Tools/LexicalCast.h"
#include "q5TableExceptions.h"
#include "q5TableSettings.h"

#include <algorithm>
#include <cstdint>
#include <iomanip>

namespace Varneth::DeviceDriver::Q5T::Communication {

using Utilities::Exceptions::Site;
using Utilities::Tools::HexStringHelper;

namespace {

// The controller's memory map.
constexpr uint32_t SectorSize = q5TableComFlash::SectorSize;
constexpr uint32_t FirstWritableAddress = SectorSize;
constexpr uint32_t LastFlashAddress = 0x1DFFF;
constexpr uint16_t FirstWritableSector = 1;
constexpr uint16_t LastWritableSector = 14;
constexpr uint32_t LastRamAddress = 0x1000;
constexpr uint32_t MaximumRead = 256;
constexpr uint32_t ProgramBoundary = 512;
// Two RAM pieces of this size make up one programming pass.
constexpr uint32_t RamPiece = 256;
constexpr uint32_t PiecesPerPass = 2;
constexpr uint32_t MemoryRetryDelayMs = 100;

std::string Decimal(uint32_t value) {
    return Utilities::Tools::lexical_cast<std::string>(value);
}

std::string Hex(uint32_t value, uint32_t width) {
    return HexStringHelper::ToHexString(value, width);
}

[[noreturn]] void Fail(const std::string& text, const Site& site) {
    throw FirmwareException(text, site.Location());
}

bool IsWritableSector(uint16_t sector) {
    return sector >= FirstWritableSector && sector <= LastWritableSector;
}

// Memory transfers may be repeated after a lost or garbled answer; the controller's
// other commands go out once.
constexpr uint32_t SendOnce = 0;

// One flash command: its controller error code, if any, fails with the operation's prefix.
q5TableComCommand Run(q5TableCommunication& group, char subCommand, const std::string& parameters,
                      int32_t answerLength, uint32_t retries, const char* prefix,
                      const Site& site) {
    q5TableComCommand command('u', subCommand, answerLength);
    command.SetParameters(parameters);
    if (retries != SendOnce) {
        command.retries = static_cast<int32_t>(std::min<uint32_t>(retries, INT32_MAX));
        command.retryDelay = MemoryRetryDelayMs;
    }
    group.SendAndReceive2(command);
    if (command.errorCode != 0)
        Fail(prefix + q5TableComFlash::GetFlashErrorString(command.errorCode) + ".", site);
    return command;
}

} // namespace

q5TableComFlash::~q5TableComFlash() = default;

void q5TableComFlash::PrepareSector(uint16_t startSector, uint16_t endSector) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComFlash::PrepareSector")
    if (!IsWritableSector(startSector))
        Fail("Invalid StartSector: " + Decimal(startSector), Q5_SITE());
    if (!IsWritableSector(endSector))
        Fail("Invalid EndSector: " + Decimal(endSector), Q5_SITE());
    Run(*this, '0', Hex(startSector, 1) + Hex(endSector, 1), 0, SendOnce,
        "Can't prepare sector: ", Q5_SITE());
    Q5_CATCH()
}

void q5TableComFlash::EraseSector(uint16_t startSector, uint16_t endSector) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComFlash::EraseSector")
    if (!IsWritableSector(startSector))
        Fail("Invalid start sector: " + Decimal(startSector), Q5_SITE());
    if (!IsWritableSector(endSector))
        Fail("Invalid end sector: " + Decimal(endSector), Q5_SITE());
    Run(*this, '2', Hex(startSector, 1) + Hex(endSector, 1), 0, SendOnce,
        "Can't erase sector: ", Q5_SITE());
    Q5_CATCH()
}

void q5TableComFlash::CopyRamToFlash(uint32_t flashAddress, uint32_t ramAddress, uint32_t count) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComFlash::CopyRamToFlash")
    if (flashAddress < FirstWritableAddress || flashAddress > LastFlashAddress)
        Fail("Invalid Flash address: " + Decimal(flashAddress), Q5_SITE());
    if (ramAddress > LastRamAddress)
        Fail("Invalid Ram address: " + Decimal(ramAddress), Q5_SITE());
    char countLetter = 0;
    switch (count) {
    case 512:
        countLetter = '3';
        break;
    case 1024:
        countLetter = '4';
        break;
    case 4096:
        countLetter = '6';
        break;
    default:
        Fail("Invalid number of bytes.", Q5_SITE());
    }
    Run(*this, '1', Hex(flashAddress, 5) + Hex(ramAddress, 4) + countLetter, 0, SendOnce,
        "Can't copy ram to flash: ", Q5_SITE());
    Q5_CATCH()
}

std::vector<uint8_t> q5TableComFlash::ReadMemory(uint32_t address, uint32_t count,
                                                 uint32_t retries) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComFlash::ReadMemory")
    if (address > LastFlashAddress)
        Fail("Invalid start address: " + Decimal(address), Q5_SITE());
    if (count > MaximumRead)
        Fail("Invalid number of bytes: " + Decimal(count), Q5_SITE());
    const q5TableComCommand command =
        Run(*this, '8', Hex(address, 8) + Hex(count, 4), static_cast<int32_t>(2 * count), retries,
            "Can't read memory: ", Q5_SITE());
    std::vector<uint8_t> bytes = HexStringHelper::ByteBlockFromHexString(command.GetAnswer());
    if (bytes.size() != count)
        Fail("Memory size not as expected (" + Decimal(static_cast<uint32_t>(bytes.size())) + ").",
             Q5_SITE());
    return bytes;
    Q5_CATCH()
}

std::vector<uint8_t> q5TableComFlash::ReadBigMemory(uint32_t address, uint32_t count,
                                                    uint32_t retries) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComFlash::ReadBigMemory")
    if (count > LastFlashAddress)
        Fail("Invalid end address: " + Decimal(count), Q5_SITE());
    std::vector<uint8_t> bytes;
    bytes.reserve(count);
    uint32_t done = 0;
    do {
        const uint32_t chunk = std::min(count - done, MaximumRead);
        const std::vector<uint8_t> part = ReadMemory(address + done, chunk, retries);
        bytes.insert(bytes.end(), part.begin(), part.end());
        done += chunk;
    } while (done < count);
    return bytes;
    Q5_CATCH()
}

void q5TableComFlash::WriteToRam(const std::vector<uint8_t>& data, uint32_t ramAddress,
                                 uint32_t retries) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComFlash::WriteToRam")
    if (ramAddress > LastRamAddress)
        Fail("Invalid start address: " + Decimal(ramAddress), Q5_SITE());
    char lengthLetter = 0;
    if (data.size() == 128)
        lengthLetter = '1';
    else if (data.size() == 256)
        lengthLetter = '2';
    else
        Fail("Invalid number of bytes.", Q5_SITE());
    Run(*this, '9', Hex(ramAddress, 4) + lengthLetter + HexStringHelper::ToHexString(data), 0,
        retries, "Can't write to ram: ", Q5_SITE());
    Q5_CATCH()
}

void q5TableComFlash::WriteToFlash(const std::vector<uint8_t>& data, uint32_t flashAddress,
                                   uint32_t retries) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComFlash::WriteToFlash")
    if (flashAddress < FirstWritableAddress || flashAddress > LastFlashAddress)
        Fail("Invalid flash address: " + Decimal(flashAddress), Q5_SITE());
    if (flashAddress % ProgramBoundary != 0)
        Fail("Flash address not on boundary.", Q5_SITE());
    if (data.empty())
        Fail("No data to send.", Q5_SITE());
    if (flashAddress / SectorSize != (flashAddress + data.size() - 1) / SectorSize)
        Fail("Data are not in same sector.", Q5_SITE());

    const uint16_t sector = static_cast<uint16_t>(flashAddress / SectorSize);
    size_t written = 0;
    while (written < data.size()) {
        uint32_t passLength = 0;
        for (uint32_t piece = 0; piece < PiecesPerPass && written + passLength < data.size();
             ++piece) {
            const size_t begin = written + RamPiece * piece;
            const size_t length = std::min<size_t>(RamPiece, data.size() - begin);
            WriteToRam(std::vector<uint8_t>(data.begin() + begin, data.begin() + begin + length),
                       RamPiece * piece, retries);
            passLength += static_cast<uint32_t>(length);
        }
        PrepareSector(sector, sector);
        CopyRamToFlash(flashAddress + static_cast<uint32_t>(written), 0, passLength);
        written += passLength;
    }
    Q5_CATCH()
}

void q5TableComFlash::Unlock(uint32_t block) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComFlash::Unlock")
    if (block >= std::size(Settings::UnlockIdentifiers))
        Fail("Invalid block.", Q5_SITE());
    Utilities::Tools::ClassicStringStream identifier;
    identifier << std::setw(Settings::UnlockIdentifierDigits) << std::setfill('0')
               << Settings::UnlockIdentifiers[block];
    Run(*this, 'A', identifier.str(), 0, SendOnce, "Can't unlock: ", Q5_SITE());
    Q5_CATCH()
}

void q5TableComFlash::Lock() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComFlash::Lock")
    Run(*this, 'B', "", 0, SendOnce, "Can't Lock: ", Q5_SITE());
    Q5_CATCH()
}

uint8_t q5TableComFlash::ConfigDataBlockStatus(uint32_t block, uint8_t& status, uint32_t& first,
                                               int32_t& second, bool throwOnError) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComFlash::ConfigDataBlockStatus")
    if (block > 3)
        Fail("Invalid block structure.", Q5_SITE());
    q5TableComCommand command('k', static_cast<char>('0' + block), 14);
    SendAndReceive2(command);
    if (throwOnError && command.errorCode != 0)
        Fail(GetConfigDataErrorString(command.errorCode), Q5_SITE());
    const std::string answer = command.GetAnswer();
    status = HexStringHelper::CharFromHexString(answer.substr(0, 2));
    first = HexStringHelper::ShortFromHexString(answer.substr(2, 4));
    second = HexStringHelper::SignedLongFromHexString(answer.substr(6, 8));
    return command.errorCode;
    Q5_CATCH()
}

std::string q5TableComFlash::GetConfigDataErrorString(uint8_t code) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComFlash::GetConfigDataErrorString")
    switch (code) {
    case 0:
        return "";
    case 1:
        return "No config block.";
    case 2:
        return "Checksum error in config block.";
    default:
        return "Can't get config block (" + Decimal(code) + ")";
    }
    Q5_CATCH()
}

std::string q5TableComFlash::GetFlashErrorString(uint8_t code) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComFlash::GetFlashErrorString")
    static const char* const Texts[] = {"no error (0)",
                                        "unknown command (1)",
                                        "command length (2)",
                                        "interval (3)",
                                        "address aligment (4)",
                                        "invalid destination or block size (5)",
                                        "FLASH busy (6)",
                                        "sector locked (7)",
                                        "sector not prepared for write operation (8)",
                                        "FLASH address boundary (9)",
                                        "Wrong unlock ID (10)",
                                        "Unlockable block (11)",
                                        "Config data only in 'S' mode writeable (12)"};
    if (code < std::size(Texts))
        return Texts[code];
    return "unknown firmware error (" + Decimal(code) + ")";
    Q5_CATCH()
}

} // namespace Varneth::DeviceDriver::Q5T::Communication
