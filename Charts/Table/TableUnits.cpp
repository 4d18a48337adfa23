// SPDX-License-Identifier: MIT
#include "Charts/Table/TableUnits.h"

#include "Charts/Model/NumberText.h"

namespace Varneth::Charts {

const char* UnitName(Unit unit) {
    switch (unit) {
    case Unit::Millimetre:
        return "mm";
    case Unit::Inch:
        return "in";
    case Unit::TableUnit:
        return "table";
    }
    return "?";
}

int UnitDecimals(Unit unit) {
    switch (unit) {
    case Unit::Inch:
        return 4;
    case Unit::TableUnit:
        return 1;
    case Unit::Millimetre:
        break;
    }
    return 2;
}

std::string FormatPoint(const Point& point, Unit unit) {
    return FormatFixed(point.x, UnitDecimals(unit)) + " " +
           FormatFixed(point.y, UnitDecimals(unit)) + " " + UnitName(unit);
}

double FromTableUnits(double value, Unit unit) {
    switch (unit) {
    case Unit::TableUnit:
        return value;
    case Unit::Inch:
        return value * 0.1 / 25.4;
    case Unit::Millimetre:
        break;
    }
    return value * 0.1;
}

} // namespace Varneth::Charts
