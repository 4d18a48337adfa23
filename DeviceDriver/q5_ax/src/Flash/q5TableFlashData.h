// SPDX-License-Identifier: MIT
#pragma once
#include "DeviceDriver/Generic/Configuration/Properties.h"

#include <cstdint>
#include <vector>

namespace Varneth::DeviceDriver::Q5T {

/// The table's configuration block: parsed from its little-endian byte form into
/// properties whose order and shape come from a fixed default set, checked and renewed
/// by its checksum (Ids::Checksum), and dumped back.
class q5TableFlashData : public Generic::Configuration::Properties {
public:
    using Bytes = std::vector<uint8_t>;
    /// A block's length S is 16 to 8 192 bytes.
    static constexpr uint32_t MinimumSize = 16;
    static constexpr uint32_t MaximumSize = 8192;

    /// An empty set, then ParseData.
    explicit q5TableFlashData(const Bytes& bytes);
    ~q5TableFlashData() override;

    /// The block length S from its first 4 bytes; EEPromException "Too less flash data." or
    /// "Invalid flash size." (S outside 16 to 8 192).
    static uint32_t GetConfigDataSize(const Bytes& bytes);
    static const Generic::Configuration::Properties& GetDefaultProperties();

    void ParseData(const Bytes& bytes);
    Generic::Configuration::Property GetProperty(uint16_t id) const;
    void SetProperty(uint16_t id, const Generic::Configuration::Property& property);
    /// With `withoutIds` set: the block's byte form.
    Bytes Dump(bool withoutIds) const;
    uint32_t CalculateChecksum() const;
    /// EEPromException "Checksum error in flash." on mismatch.
    void CheckChecksum() const;
    /// Sets Ids::Checksum to the checksum, as the last entry.
    void UpdateChecksum();
};

} // namespace Varneth::DeviceDriver::Q5T
