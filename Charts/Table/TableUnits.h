// SPDX-License-Identifier: MIT
#pragma once
#include "q5table.h"

#include <string>

namespace Varneth::Charts {

/// Length units a host can choose for positions (the driver's property 5030).
enum class Unit { Millimetre = Q5_UNIT_MILLIMETRE, TableUnit = Q5_UNIT_TABLE, Inch = Q5_UNIT_INCH };

/// A position on the table, in the unit the session is set to (millimetres wherever the
/// chart library works).
struct Point {
    double x = 0.0;
    double y = 0.0;
};

/// "mm", "in" or "table".
const char* UnitName(Unit unit);
/// Decimal places that show a position in `unit` to a tenth of a millimetre or better.
int UnitDecimals(Unit unit);
/// "12.50 30.00 mm"
std::string FormatPoint(const Point& point, Unit unit);
/// A length in the table's own unit (0.1 mm) in `unit`.
double FromTableUnits(double value, Unit unit);

} // namespace Varneth::Charts
