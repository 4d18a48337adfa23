// SPDX-License-Identifier: MIT
#pragma once
#include "Position.h"
#include "Utilities/Exceptions/Guard.h"
#include "q5TableExceptions.h"
#include "q5table.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Varneth::DeviceDriver::Q5T {

/// A coordinate in whole table units as the controller is commanded: truncated toward zero.
/// A value that no 32-bit coordinate can hold (NaN, infinite, huge) fails with
/// IllegalPositionException "Position out of range." at the caller's site; the motor
/// commands refuse anything beyond 16 bits in the same words.
inline int32_t TruncateToTableUnits(double value, const Utilities::Exceptions::Site& site) {
    const double truncated = std::trunc(value);
    if (!(truncated >= double(std::numeric_limits<int32_t>::min()) &&
          truncated <= double(std::numeric_limits<int32_t>::max())))
        throw IllegalPositionException(Q5_MESSAGE_POSITION_OUT_OF_RANGE, site.Location());
    return static_cast<int32_t>(truncated);
}

/// How far, in table units, the host's coordinate `hostValue` (in the unit of `hostUnit`)
/// may lie from what the host wrote. Hosts pass coordinates as floats, and every number
/// within half a float step of one is passed as that float: 76.2 mm arrives as
/// 76.19999694... mm, 761.99997 table units. The conversion to table units adds a few
/// steps of its own rounding (3 inches give 761.9999999999999 units).
inline double HostRoundingInTableUnits(const Position& hostUnit, double hostValue) {
    const float value = std::fabs(static_cast<float>(hostValue));
    if (!std::isfinite(value))
        return 0.0;
    const double halfStep =
        (double(std::nextafter(value, std::numeric_limits<float>::infinity())) - value) / 2;
    const double units = std::fabs(hostUnit.Convert(hostValue, Position::TableUnit, 0.0));
    return std::fabs(hostUnit.Convert(halfStep, Position::TableUnit, 0.0)) +
           units * 4 * DBL_EPSILON;
}

/// A host's coordinate in table units that lies within `rounding` of a whole unit, or of a
/// half unit, is taken as lying on it: truncation toward zero then gives the unit the host
/// wrote (762 for 76.2 mm, not 761), and the home rule's half unit is what the host wrote.
/// Any other value is kept as it is, for truncation to take (10.57 mm stays 105 units).
inline double OntoWrittenUnit(double units, double rounding) {
    const double half = std::round(units * 2.0) / 2.0;
    return std::fabs(units - half) <= rounding ? half : units;
}

/// A property value handed to a narrower command field: values beyond the field's range
/// are held at its nearest end, so that the controller's range checks see an out-of-range
/// request instead of a wrapped-around one.
template <class Narrow>
Narrow SaturateTo(int32_t value) {
    if (value < int32_t(std::numeric_limits<Narrow>::min()))
        return std::numeric_limits<Narrow>::min();
    if (value > int32_t(std::numeric_limits<Narrow>::max()))
        return std::numeric_limits<Narrow>::max();
    return static_cast<Narrow>(value);
}

} // namespace Varneth::DeviceDriver::Q5T
