// SPDX-License-Identifier: MIT
#include "TableTravel.h"

#include "HostError.h"
#include "Numbers.h"

namespace Varneth::Tools::q5t {

namespace {

double Limit(TableSession& session, int id) {
    const std::string key = "Q5TFlash_" + std::to_string(id);
    const std::string text = session.GetOption(key);
    try {
        return ParseDecimal(text, key);
    } catch (const HostError&) {
        throw CallError("Q5_GetOption(\"" + key + "\")", CallError::NoCode,
                        "the table's motor limit is '" + text + "', not a number", "");
    }
}

std::string Range(double low, double high, Unit unit) {
    const int decimals = UnitDecimals(unit);
    return FormatCompact(FromTableUnits(low, unit), decimals) + "\u2013" +
           FormatCompact(FromTableUnits(high, unit), decimals);
}

} // namespace

TableTravel TableTravel::Read(TableSession& session) {
    TableTravel travel;
    travel.xMin = Limit(session, 1009);
    travel.xMax = Limit(session, 1010);
    travel.yMin = Limit(session, 1011);
    travel.yMax = Limit(session, 1012);
    return travel;
}

std::string TableTravel::Text(Unit unit) const {
    const std::string name = UnitName(unit);
    return "x " + Range(xMin, xMax, unit) + " " + name + ", y " + Range(yMin, yMax, unit) + " " +
           name;
}

} // namespace Varneth::Tools::q5t
