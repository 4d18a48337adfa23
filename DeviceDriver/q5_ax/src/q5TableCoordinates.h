#pragma once
#include "Utilities/Exceptions/Guard.h"
#include "q5TableExceptions.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace Varneth::DeviceDriver::Q5T {

/// A coordinate in whole table units as the controller is commanded: truncated toward zero.
/// A value that no 32-bit coordinate can hold (NaN, infinite, huge) fails with
/// IllegalPositionException "Position out of range." under the caller's name; the motor
/// commands refuse anything beyond 16 bits in the same words.
inline int32_t TruncateToTableUnits(double value, const char* qualifiedName) {
    const double truncated = std::trunc(value);
    if (!(truncated >= double(std::numeric_limits<int32_t>::min()) &&
          truncated <= double(std::numeric_limits<int32_t>::max())))
        throw IllegalPositionException("Position out of range.", Q5_HERE(qualifiedName));
    return static_cast<int32_t>(truncated);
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
