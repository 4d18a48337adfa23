// SPDX-License-Identifier: MIT
// Recovery of a table whose configuration block a flash write left missing or damaged: the
// block comes back from the host's copy when the table is opened, and a table whose write
// failed is opened again at once, or left closed for the next call to open.
#include "q5Table.h"

#include "Flash/q5TableFlashBackup.h"
#include "Flash/q5TableFlashBlockCheck.h"
#include "Utilities/Tools/BestEffort.h"
#include "q5TableExceptions.h"

#include <optional>

namespace Varneth::DeviceDriver::Q5T {

namespace {

// Kept for the process: an opening that repaired the block may still fail later (no
// instrument on the table), and the host must learn of the repair all the same.
std::string& FlashRepairNote() {
    static std::string note;
    return note;
}

// The controller's answers to its initialisation when it has no block, or none it can start
// with.
constexpr uint8_t NoConfigurationData = 8;
constexpr uint8_t InvalidConfigurationData = 9;

} // namespace

std::string q5Table::GetFlashRepair() {
    return FlashRepairNote();
}

void q5Table::ClearFlashRepair() {
    FlashRepairNote().clear();
}

bool q5Table::RepairConfigurationBlock() {
    // Nothing is read for a repair without a copy to repair from.
    std::string serial;
    try {
        serial = comManager_->GetSerialNumber();
    } catch (...) {
        return false;
    }
    const q5TableFlashBackup backup(serial);
    if (!backup.Exists())
        return false;
    // Only a failure that concerned the block calls for it: the opening's load found the
    // block unusable, or the controller would not start for want of a usable one. A busy
    // controller, a lost answer or a missing instrument never does.
    std::string damage = flashDataHandle_->Damage();
    if (damage.empty()) {
        const uint8_t code = comManager_->GetMotors()->InitializationError();
        if (code != NoConfigurationData && code != InvalidConfigurationData)
            return false;
        std::optional<q5TableFlashData> stored;
        try {
            stored = flashDataHandle_->LoadFromFlash();
        } catch (...) {
            damage = flashDataHandle_->Damage();
            if (damage.empty())
                return false;
        }
        if (stored) {
            try {
                q5TableFlashBlockCheck::ControllerSettings(*stored);
                // Whole and within the rules known here: what the controller holds against
                // it is not known, and the copy is not written on a guess.
                return false;
            } catch (const EEPromException& e) {
                damage = e.what();
            }
        }
    }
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
