// SPDX-License-Identifier: MIT
#pragma once
#include "Communication/q5TableComManager.h"
#include "Flash/q5TableFlashData.h"
#include "Utilities/Tools/SmartPointer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Varneth::DeviceDriver::Q5T {

class q5TableFlashBackup;

/// The one way to the table's configuration block: found through the controller, read,
/// parsed, checked and cached; written back with the controller's erase-and-program
/// sequence, keeping the host's copy (q5TableFlashBackup) up to date; and the white-base
/// data on top.
class q5TableFlashDataHandle {
public:
    explicit q5TableFlashDataHandle(
        Utilities::Tools::SmartPointer<Communication::q5TableComManager> connection);
    ~q5TableFlashDataHandle();

    /// Reads, parses and checks the stored block; leaves the cache alone.
    q5TableFlashData LoadFromFlash();
    /// Why the last load found the table's block unusable: the controller reports none or a
    /// damaged one, or the block fails its size or checksum checks. Empty after a load that
    /// succeeded, and after one that failed otherwise (a read the controller or the link did
    /// not complete), which says nothing about the block.
    const std::string& Damage() const { return damage_; }
    /// A copy of the cached block, loading it first when the cache is empty.
    q5TableFlashData GetCachedFlashData();
    /// Writes `data` as the new block; sets its version, writer value and checksum. Empties the
    /// cache. A sound block is on the host before the flash changes, or nothing is written: the
    /// table's current block when it loads and the controller can start with it; else the copy
    /// kept before, when there is a usable one (which is how a repair writes it back); else the
    /// write is refused with a ResourceException (q5TableFlashBackup::RequirePrevious). The copy
    /// becomes the new block only once it has been read back from the table as it was written;
    /// a read-back that fails or differs fails the write.
    void WriteToFlash(q5TableFlashData& data);
    /// WhiteBaseException unless 36 values, each a finite number greater than zero.
    static void CheckWhiteData(const std::vector<float>& values);
    void GetWhitebaseCorrection(std::vector<float>& values, uint32_t& time);
    void SynchronizeWhitebases(const std::vector<float>& values);

private:
    /// Sees to a sound block on the host before a write (WriteToFlash), or refuses it.
    void KeepCurrentBlock(const q5TableFlashBackup& backup);

    Utilities::Tools::SmartPointer<q5TableFlashData> cache_;
    Utilities::Tools::SmartPointer<Communication::q5TableComManager> connection_;
    std::string damage_;
};

} // namespace Varneth::DeviceDriver::Q5T
