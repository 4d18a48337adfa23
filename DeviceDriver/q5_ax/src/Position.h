// SPDX-License-Identifier: MIT
#pragma once
#include "q5table.h"

#include <cstdint>

namespace Varneth::DeviceDriver::Q5T {

/// A point on the table in one of four units: 0 millimetre, 1 table unit (a tenth of a
/// millimetre), 2 inch (the three a host chooses, Q5Unit), 3 caller-defined (`factor`
/// millimetres per unit).
/// Conversions go through millimetres and never round.
class Position {
public:
    enum Unit : int32_t {
        Millimetre = Q5_UNIT_MILLIMETRE,
        TableUnit = Q5_UNIT_TABLE,
        Inch = Q5_UNIT_INCH,
        UserDefined = 3
    };

    Position(double x = 0.0, double y = 0.0, int32_t unit = Millimetre, double factor = 0.0);

    double GetX() const { return x_; }
    double GetY() const { return y_; }
    int32_t GetUnit() const { return unit_; }
    double GetFactor() const { return factor_; }
    void SetX(double x) { x_ = x; }
    void SetY(double y) { y_ = y; }

    /// Relabels without converting. Unit 3 with factor 0.0 fails ("Unit factor is 0.0!").
    void SetUnit(int32_t unit, double factor);
    /// One coordinate value converted from this position's unit to the target unit.
    double Convert(double value, int32_t unit, double factor) const;
    /// Converts both coordinates and relabels; unchanged on failure.
    void ConvertTo(int32_t unit, double factor);
    /// Adds another position, converted first to this one's unit when the units differ.
    Position& operator+=(const Position& other);

private:
    double x_;
    double y_;
    int32_t unit_;
    double factor_;
};

} // namespace Varneth::DeviceDriver::Q5T
