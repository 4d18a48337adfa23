// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace q5sim {

/// The far end of the converter's UART: the table's controller firmware.
/// Times are simulated microseconds.
class SerialPeer {
public:
    virtual ~SerialPeer();
    /// One byte from the host, completely received by the peer at `atUs`.
    virtual void ReceiveByte(uint8_t byte, uint64_t atUs) = 0;
    /// Moves the bytes the peer has started to send at or before `untilUs` into `out`, in
    /// the order sent, each with the time its transmission may start. The converter paces
    /// them at the line's baud rate.
    virtual void CollectOutput(uint64_t untilUs,
                               std::vector<std::pair<uint64_t, uint8_t>>& out) = 0;
    /// Earliest time at which the peer has something to send, or UINT64_MAX.
    virtual uint64_t NextOutputTime() const = 0;
};

} // namespace q5sim
