// SPDX-License-Identifier: MIT
#pragma once
#include "Flash/q5TableFlashData.h"
#include "Utilities/Exceptions/Guard.h"

#include <filesystem>
#include <string>

namespace Varneth::DeviceDriver::Q5T {

/// The host's copy of one table's configuration block, so that a flash write cut short
/// can always be undone, whatever happened to the process in between. One file per table
/// in the state folder (Utilities::Tools::StateFolder), named after the serial number of
/// the table's converter, which is readable while the controller is not: the block's own
/// bytes, as the controller stores them. Only blocks the controller can start with are kept
/// or handed out (q5TableFlashBlockCheck::Whole and ControllerSettings), and only from a
/// folder and a file that are the user's alone. Paths in its failures are UTF-8.
class q5TableFlashBackup {
public:
    /// The copy of the table whose converter reports `serialNumber`; the state folder is
    /// looked up now.
    explicit q5TableFlashBackup(const std::string& serialNumber);

    /// Where the copy is kept; empty when there is no serial number or no state folder.
    const std::filesystem::path& File() const { return file_; }
    bool Exists() const;
    /// Checks the block and replaces the copy with it whole (written beside it, synced and
    /// renamed: the old copy or the new one, never a mixture), the file for the user alone
    /// (0600) in a folder made for the user alone (0700). ResourceException when there is no
    /// place for it, the folder is not the user's own or is writable by others, or it cannot
    /// be written; EEPromException for a block that fails its checks (nothing is written
    /// then).
    void Save(const q5TableFlashData& block) const;
    /// The kept block, checked like one that is to go to the table. ResourceException when it
    /// cannot be read, or when its folder or the file is not the user's own or is writable by
    /// group or others ("Can't read the copy of the configuration block FILE: PATH is not the
    /// user's own."); EEPromException when it fails its checks.
    q5TableFlashData Load() const;
    /// Before a write to a table whose own block is none to keep (`unusable` says why, as a
    /// clause: "the table's block does not load (WHY)", "the table's block is unusable (WHY)"):
    /// the copy kept before is what repairs the write if it is cut short, so it must be there
    /// and load. ResourceException otherwise, and nothing may be written: Save's texts when
    /// there is no serial number or no state folder, or the folder is not the user's alone;
    /// else "Can't keep a copy of the configuration block in FOLDER: " `unusable` " and FILE
    /// does not exist." or "... and its copy FILE was not used: " and Load's failure.
    void RequirePrevious(const std::string& unusable) const;

private:
    /// ResourceException for the operation at `site` when there is no place for a copy: no
    /// serial number, no state folder.
    void RequirePlace(const Utilities::Exceptions::Site& site) const;

    std::string serialNumber_;
    std::filesystem::path file_;
};

} // namespace Varneth::DeviceDriver::Q5T
