// SPDX-License-Identifier: MIT
#include "Position.h"

#include "Utilities/Exceptions/Exceptions.h"
#include "Utilities/Exceptions/Guard.h"

#include <string>

namespace Varneth::DeviceDriver::Q5T {

using Utilities::Exceptions::CalculationProblemException;

namespace {

// Millimetres per unit and units per millimetre, as stored doubles: the inch's inverse is a
// multiplication by the double nearest to 1/25.4, so that 254 table units are exactly 1 inch.
constexpr double TableUnitToMm = 0.1;
constexpr double MmToTableUnit = 10.0;
constexpr double InchToMm = 25.4;
constexpr double MmToInch = 0.03937007874015748;

[[noreturn]] void ThrowUndefined(int32_t unit, const std::string& location) {
    throw CalculationProblemException("Unit not defined (" + std::to_string(unit) + ")", location);
}

[[noreturn]] void ThrowZeroFactor(const std::string& location) {
    throw CalculationProblemException("Unit factor is 0.0!", location);
}

} // namespace

Position::Position(double x, double y, int32_t unit, double factor)
    : x_(x), y_(y), unit_(unit), factor_(factor) {}

void Position::SetUnit(int32_t unit, double factor) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Position::SetUnit")
    if (unit == UserDefined && factor == 0.0)
        ThrowZeroFactor(Q5_HERE());
    unit_ = unit;
    factor_ = factor;
    Q5_CATCH()
}

double Position::Convert(double value, int32_t unit, double factor) const {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Position::Convert")
    double mm = 0.0;
    switch (unit_) {
    case Millimetre:
        mm = value;
        break;
    case TableUnit:
        mm = value * TableUnitToMm;
        break;
    case Inch:
        mm = value * InchToMm;
        break;
    case UserDefined:
        mm = value * factor_;
        break;
    default:
        ThrowUndefined(unit_, Q5_HERE());
    }
    switch (unit) {
    case Millimetre:
        return mm;
    case TableUnit:
        return mm * MmToTableUnit;
    case Inch:
        return mm * MmToInch;
    case UserDefined:
        if (factor == 0.0)
            ThrowZeroFactor(Q5_HERE());
        return mm / factor;
    default:
        ThrowUndefined(unit, Q5_HERE());
    }
    Q5_CATCH()
}

void Position::ConvertTo(int32_t unit, double factor) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Position::ConvertTo")
    if (unit == UserDefined && factor == 0.0)
        ThrowZeroFactor(Q5_HERE());
    // Both computed before anything is stored, so a failure leaves the position as it was.
    const double x = Convert(x_, unit, factor);
    const double y = Convert(y_, unit, factor);
    x_ = x;
    y_ = y;
    unit_ = unit;
    factor_ = factor;
    Q5_CATCH()
}

Position& Position::operator+=(const Position& other) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Position::operator+=")
    const bool sameUnit =
        unit_ == other.unit_ && (unit_ != UserDefined || factor_ == other.factor_);
    if (sameUnit) {
        x_ += other.x_;
        y_ += other.y_;
    } else {
        Position converted(other);
        converted.ConvertTo(unit_, factor_);
        x_ += converted.x_;
        y_ += converted.y_;
    }
    return *this;
    Q5_CATCH()
}

} // namespace Varneth::DeviceDriver::Q5T
