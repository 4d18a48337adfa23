#pragma once
#include "Communication/q5TableComManager.h"
#include "Flash/q5TableFlashData.h"
#include "Utilities/Tools/SmartPointer.h"

#include <cstdint>
#include <vector>

namespace Varneth::DeviceDriver::Q5T {

/// The one way to the table's configuration block: found through the controller, read,
/// parsed, checked and cached; written back with the controller's erase-and-program
/// sequence; and the white-base data on top.
class q5TableFlashDataHandle {
public:
    explicit q5TableFlashDataHandle(
        Utilities::Tools::SmartPointer<Communication::q5TableComManager> connection);
    ~q5TableFlashDataHandle();

    /// Reads, parses and checks the stored block; leaves the cache alone.
    q5TableFlashData LoadFromFlash();
    /// A copy of the cached block, loading it first when the cache is empty.
    q5TableFlashData GetCachedFlashData();
    /// Writes `data` as the new block; sets its ids 2, 3 and 4000. Empties the cache.
    void WriteToFlash(q5TableFlashData& data);
    /// WhiteBaseException unless 36 non-zero values.
    static void CheckWhiteData(const std::vector<float>& values);
    void GetWhitebaseCorrection(std::vector<float>& values, uint32_t& time);
    /// Takes the block of an interrupted write as its base when there is one: the block in
    /// flash is then damaged or gone, and loading it would only report that.
    void SynchronizeWhitebases(const std::vector<float>& values);

    /// The block whose write failed once the flash could have changed; null when the last
    /// write succeeded or never reached the flash. A later synchronisation writes it anew.
    Utilities::Tools::SmartPointer<q5TableFlashData> InterruptedWrite() const {
        return interrupted_;
    }
    /// Hands over the interrupted write of an earlier handle on the same table.
    void ResumeInterruptedWrite(Utilities::Tools::SmartPointer<q5TableFlashData> block) {
        interrupted_ = block;
    }

private:
    Utilities::Tools::SmartPointer<q5TableFlashData> cache_;
    Utilities::Tools::SmartPointer<q5TableFlashData> interrupted_;
    Utilities::Tools::SmartPointer<Communication::q5TableComManager> connection_;
};

} // namespace Varneth::DeviceDriver::Q5T
