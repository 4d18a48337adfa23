// SPDX-License-Identifier: MIT
#pragma once
#include "Firmware.h"

#include <cstdint>

namespace q5sim {

/// The layout shared by every simulated table, in table units (tenths of a millimetre) of
/// the controller's own coordinates (not visor coordinates). The controller's factory
/// limits bound the travel, and homing ends on the white tile, which lies around home far
/// enough from the edges that the dirt check's step of 10 units along y from home stays on
/// it.
struct TableGeometry {
    static constexpr int32_t MinX = Firmware::FactoryXMin;
    static constexpr int32_t MaxX = Firmware::FactoryXMax;
    static constexpr int32_t MinY = Firmware::FactoryYMin;
    static constexpr int32_t MaxY = Firmware::FactoryYMax;
    static constexpr int32_t HomeX = Firmware::HomeX;
    static constexpr int32_t HomeY = Firmware::HomeY;
    /// The white tile is the square of this half-width around home.
    static constexpr int32_t TileHalfWidth = 100;
    /// The control API speaks millimetres; a table unit is a tenth of one.
    static constexpr double UnitsPerMm = 10.0;
};

} // namespace q5sim
