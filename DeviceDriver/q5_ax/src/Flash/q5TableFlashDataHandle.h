// SPDX-License-Identifier: MIT
#pragma once
#include "Communication/q5TableComManager.h"
#include "Flash/q5TableFlashData.h"
#include "Utilities/Tools/SmartPointer.h"

#include <cstdint>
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
    /// A copy of the cached block, loading it first when the cache is empty.
    q5TableFlashData GetCachedFlashData();
    /// Writes `data` as the new block; sets its version, writer value and checksum. Empties the
    /// cache. The table's current block, when it is valid, is kept on the host first (nothing is
    /// written when that fails), and the new block once it is written whole.
    void WriteToFlash(q5TableFlashData& data);
    /// WhiteBaseException unless 36 values, each a finite number greater than zero.
    static void CheckWhiteData(const std::vector<float>& values);
    void GetWhitebaseCorrection(std::vector<float>& values, uint32_t& time);
    void SynchronizeWhitebases(const std::vector<float>& values);

private:
    /// Saves the current block (the cached one, else the one in flash when it loads).
    void KeepCurrentBlock(const q5TableFlashBackup& backup);

    Utilities::Tools::SmartPointer<q5TableFlashData> cache_;
    Utilities::Tools::SmartPointer<Communication::q5TableComManager> connection_;
};

} // namespace Varneth::DeviceDriver::Q5T
