// SPDX-License-Identifier: MIT
// Recovery of a table whose configuration block a flash write left missing or damaged: the
// block comes back from the host's copy when the table is opened, and a table whose write
// failed is opened again at once, or left closed for the next call to open.
#include "q5Table.h"

#include "Flash/q5TableFlashBackup.h"
#include "Utilities/Tools/BestEffort.h"
#include "q5TableExceptions.h"

namespace Varneth::DeviceDriver::Q5T {

namespace {

// Kept for the process: an opening that repaired the block may still fail later (no
// instrument on the table), and the host must learn of the repair all the same.
std::string& FlashRepairNote() {
    static std::string note;
    return note;
}

// Only a controller that cannot start, or a block that does not load, can mean that the
// block is gone; a broken link or a missing instrument never does.
bool MayComeFromTheBlock(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const DeviceErrorException&) {
        return true;
    } catch (const FirmwareException&) {
        return true;
    } catch (const EEPromException&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

std::string q5Table::GetFlashRepair() {
    return FlashRepairNote();
}

void q5Table::ClearFlashRepair() {
    FlashRepairNote().clear();
}

bool q5Table::RepairConfigurationBlock(const std::exception_ptr& failure) {
    if (!MayComeFromTheBlock(failure))
        return false;
    std::string damage;
    try {
        flashDataHandle_->LoadFromFlash();
        return false;
    } catch (const FirmwareException& e) {
        damage = e.what();
    } catch (const EEPromException& e) {
        damage = e.what();
    } catch (...) {
        return false;
    }
    std::string serial;
    try {
        serial = comManager_->GetSerialNumber();
    } catch (...) {
        return false;
    }
    const q5TableFlashBackup backup(serial);
    if (!backup.Exists())
        return false;
    const std::string table =
        "The configuration block of table " + serial + " was unusable (" + damage + ")";
    // The controller accepts flash commands in its start-up mode, which is where a table
    // without a valid block stays; the write resets it there first.
    try {
        q5TableFlashData block = backup.Load();
        try {
            flashDataHandle_->WriteToFlash(block);
        } catch (const std::exception& e) {
            FlashRepairNote() = table + "; writing back its copy " + backup.File().u8string() +
                                " failed: " + e.what();
            return false;
        }
    } catch (const std::exception& e) {
        FlashRepairNote() =
            table + "; its copy " + backup.File().u8string() + " was not used: " + e.what();
        return false;
    }
    FlashRepairNote() = table + " and was restored from " + backup.File().u8string() + ".";
    return true;
}

void q5Table::ReopenAfterFailedWrite() {
    try {
        UnInitialize();
        Initialize();
    } catch (...) {
        // Half open, a table would answer with the limits of no block at all: closed, it is
        // opened from the start by the next call, which reports what keeps it closed.
        Utilities::Tools::BestEffort([this] { UnInitialize(); });
    }
}

} // namespace Varneth::DeviceDriver::Q5T
