// SPDX-License-Identifier: MIT
#pragma once
// A far end of the converter's UART that sends every byte back as soon as it has received
// it: the smallest peer that makes the line's pacing and packets visible. Header-only, so
// that suites over either platform half can use it.
#include "SerialPeer.h"

#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace q5test {

class EchoPeer : public q5sim::SerialPeer {
public:
    void ReceiveByte(uint8_t byte, uint64_t atUs) override {
        received.push_back({atUs, byte});
        pending.push_back({atUs, byte});
    }
    void CollectOutput(uint64_t untilUs, std::vector<std::pair<uint64_t, uint8_t>>& out) override {
        while (!pending.empty() && pending.front().first <= untilUs) {
            out.push_back(pending.front());
            pending.pop_front();
        }
    }
    uint64_t NextOutputTime() const override {
        return pending.empty() ? std::numeric_limits<uint64_t>::max() : pending.front().first;
    }
    /// Every byte received so far, in order.
    std::string Received() const {
        std::string s;
        for (const auto& r : received)
            s.push_back(static_cast<char>(r.second));
        return s;
    }

    std::vector<std::pair<uint64_t, uint8_t>> received;
    std::deque<std::pair<uint64_t, uint8_t>> pending;
};

} // namespace q5test
