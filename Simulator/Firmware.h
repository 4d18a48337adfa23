#pragma once
#include "SerialPeer.h"

#include <cstddef>
#include <cstdint>

namespace q5sim {

class World;

/// The table's controller firmware: command frames in, answer frames out, a motion model
/// of the head in simulated time, foil, current sense, counters and the flash memory.
class Firmware : public SerialPeer {
public:
    Firmware(World& world, size_t tableIndex);
    ~Firmware() override;

    void ReceiveByte(uint8_t byte, uint64_t atUs) override;
    void CollectOutput(uint64_t untilUs, std::vector<std::pair<uint64_t, uint8_t>>& out) override;
    uint64_t NextOutputTime() const override;

    /// Where the head is (table units) at simulated time `us`, by the motion model.
    void HeadPositionAt(uint64_t us, double& x, double& y) const;
    /// The instrument in the head drew current at `us` (it measured); the current sense
    /// records it while the current interrupt is on.
    void InstrumentDrewCurrent(uint64_t us);
};

} // namespace q5sim
