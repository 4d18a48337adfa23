// Placeholder until the controller firmware lands: a peer that never answers.
#include "Firmware.h"

#include <limits>

namespace q5sim {

SerialPeer::~SerialPeer() = default;

Firmware::Firmware(World&, size_t) {}
Firmware::~Firmware() = default;
void Firmware::ReceiveByte(uint8_t, uint64_t) {}
void Firmware::CollectOutput(uint64_t, std::vector<std::pair<uint64_t, uint8_t>>&) {}
uint64_t Firmware::NextOutputTime() const {
    return std::numeric_limits<uint64_t>::max();
}
void Firmware::HeadPositionAt(uint64_t, double& x, double& y) const {
    x = y = 0.0;
}
void Firmware::InstrumentDrewCurrent(uint64_t) {}

} // namespace q5sim
