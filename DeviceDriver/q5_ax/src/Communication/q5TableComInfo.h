// SPDX-License-Identifier: MIT
#pragma once
#include "Communication/q5TableCommunication.h"

#include <cstdint>
#include <vector>

namespace Varneth::DeviceDriver::Q5T::Communication {

struct TableMetrics {
    uint32_t AbsHomeMovements = 0;
    uint32_t AbsMovements = 0;
    uint32_t AbsDistance = 0;
    uint32_t Resets = 0;
    uint32_t RelHomeMovements = 0;
    uint32_t RelMovements = 0;
    uint32_t RelDistance = 0;
};

/// Queries of the controller (a0 to a5): status and mode, firmware, counters, ramp data,
/// controller deviation and info.
class q5TableComInfo : public q5TableCommunication {
public:
    using q5TableCommunication::q5TableCommunication;
    ~q5TableComInfo() override;

    std::vector<uint8_t> GetStatus();
    void GetFirmware(uint32_t& first, uint32_t& second, uint32_t& third);
    TableMetrics GetTableMetrics();
    /// The ramp data of the latest move. Read while a move runs (a scan), the move's own
    /// error answer may come first (a move the controller cannot make): pass its record as
    /// `runningMove` to keep it there.
    void GetRampData(uint32_t& rampA, uint32_t& rampB, uint16_t& rampC,
                     q5TableComCommand* runningMove = nullptr);
    void GetControllerDeviation(int32_t& v1, int32_t& v2, int32_t& v3, int32_t& v4, int32_t& v5,
                                int32_t& v6);
    void GetControllerInfo(uint32_t& first, uint32_t& second);
    /// The mode 0 to 7 (one a0 exchange).
    int32_t GetMode();
    /// Low three bits of the first status byte; RuntimeException "Status empty".
    static int32_t ConvertStatusToMode(const std::vector<uint8_t>& status);
};

} // namespace Varneth::DeviceDriver::Q5T::Communication
