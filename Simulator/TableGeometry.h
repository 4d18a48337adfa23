#pragma once
#include <cstdint>

namespace q5sim {

/// The layout shared by every simulated table, in table units (tenths of a millimetre) of
/// the controller's own coordinates (not visor coordinates). Home is the origin, so a host
/// that asks for a position within half a unit of (0, 0) gets the head homed there; the
/// travel reaches past home on every side so that the dirt check's step of 10 units along
/// y from home stays on the table.
struct TableGeometry {
    static constexpr int32_t MinX = -500;
    static constexpr int32_t MaxX = 6000;
    static constexpr int32_t MinY = -500;
    static constexpr int32_t MaxY = 4500;
    static constexpr int32_t HomeX = 0;
    static constexpr int32_t HomeY = 0;
    /// The white tile is the square of this half-width around home.
    static constexpr int32_t TileHalfWidth = 300;
};

} // namespace q5sim
