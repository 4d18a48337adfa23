// SPDX-License-Identifier: MIT
#pragma once
#include "Communication/q5TableCommunication.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Varneth::DeviceDriver::Q5T::Communication {

/// The controller's flash memory commands: read, RAM buffer, prepare, erase, program,
/// unlock, lock, and the configuration block status. Arguments are checked against the
/// memory map before anything is sent.
class q5TableComFlash : public q5TableCommunication {
public:
    /// The flash's sectors: 8 KiB each, sector 0 the controller's program.
    static constexpr uint32_t SectorSize = 8192;

    using q5TableCommunication::q5TableCommunication;
    ~q5TableComFlash() override;

    void PrepareSector(uint16_t startSector, uint16_t endSector);
    void EraseSector(uint16_t startSector, uint16_t endSector);
    void CopyRamToFlash(uint32_t flashAddress, uint32_t ramAddress, uint32_t count);
    std::vector<uint8_t> ReadMemory(uint32_t address, uint32_t count, uint32_t retries);
    std::vector<uint8_t> ReadBigMemory(uint32_t address, uint32_t count, uint32_t retries);
    void WriteToRam(const std::vector<uint8_t>& data, uint32_t ramAddress, uint32_t retries);
    void WriteToFlash(const std::vector<uint8_t>& data, uint32_t flashAddress, uint32_t retries);
    void Unlock(uint32_t block);
    void Lock();
    uint8_t ConfigDataBlockStatus(uint32_t block, uint8_t& status, uint32_t& first, int32_t& second,
                                  bool throwOnError);

    static std::string GetConfigDataErrorString(uint8_t code);
    static std::string GetFlashErrorString(uint8_t code);
};

} // namespace Varneth::DeviceDriver::Q5T::Communication
