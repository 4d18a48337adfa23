// SPDX-License-Identifier: MIT
#pragma once
#include "Flash/q5TableFlashData.h"

#include <filesystem>
#include <string>

namespace Varneth::DeviceDriver::Q5T {

/// The host's copy of one table's configuration block, so that a flash write cut short
/// can always be undone, whatever happened to the process in between. One file per table
/// in the state folder (Utilities::Tools::StateFolder), named after the serial number of
/// the table's converter, which is readable while the controller is not: the block's own
/// bytes, as the controller stores them. Only blocks that pass their size and checksum
/// checks are kept or handed out. Paths in its failures are UTF-8.
class q5TableFlashBackup {
public:
    /// The copy of the table whose converter reports `serialNumber`; the state folder is
    /// looked up now.
    explicit q5TableFlashBackup(const std::string& serialNumber);

    /// Where the copy is kept; empty when there is no serial number or no state folder.
    const std::filesystem::path& File() const { return file_; }
    bool Exists() const;
    /// Checks the block, writes it beside the copy and renames it over the copy, so that
    /// the copy is always whole: the old one or the new one. ResourceException when there
    /// is no place for it or it cannot be written; EEPromException for a block that fails
    /// its checks (nothing is written then).
    void Save(const q5TableFlashData& block) const;
    /// The kept block, checked like one read from the table. ResourceException when it
    /// cannot be read; EEPromException when it fails its checks.
    q5TableFlashData Load() const;

    /// The block in `bytes`, which must be exactly one whole block: its size field within
    /// the limits and equal to the length, its checksum right. EEPromException otherwise
    /// ("Too less flash data.", "Invalid flash size.", "Flash data does not match its block
    /// size.", "Checksum error in flash.").
    static q5TableFlashData CheckedBlock(const q5TableFlashData::Bytes& bytes);

private:
    std::string serialNumber_;
    std::filesystem::path file_;
};

} // namespace Varneth::DeviceDriver::Q5T
