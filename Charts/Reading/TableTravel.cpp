// SPDX-License-Identifier: MIT
#include "Charts/Reading/TableTravel.h"

#include "Charts/Model/NumberText.h"

namespace Varneth::Charts {

namespace {

const int LimitIds[4] = {1009, 1010, 1011, 1012};

std::string LimitKey(int id) {
    return "Q5TFlash_" + std::to_string(id);
}

std::string Range(double low, double high, Unit unit) {
    const int decimals = UnitDecimals(unit);
    return FormatCompact(FromTableUnits(low, unit), decimals) + "\u2013" +
           FormatCompact(FromTableUnits(high, unit), decimals);
}

TableTravel FromLimits(const double (&limits)[4]) {
    return TableTravel{limits[0], limits[1], limits[2], limits[3]};
}

} // namespace

TableTravel TableTravel::Read(TableSession& session) {
    double limits[4] = {};
    for (int i = 0; i < 4; ++i) {
        const std::string key = LimitKey(LimitIds[i]);
        const std::string text = session.GetOption(key);
        const std::optional<double> value = ParseNumber(text);
        if (!value) {
            TableCall call;
            call.function = "Q5_GetOption(\"" + key + "\")";
            call.lastError = "the table's motor limit is '" + text + "', not a number";
            session.Raise(call);
        }
        limits[i] = *value;
    }
    return FromLimits(limits);
}

std::optional<TableTravel> TableTravel::TryRead(TableSession& session) {
    double limits[4] = {};
    for (int i = 0; i < 4; ++i) {
        const std::optional<std::string> text = session.TryGetOption(LimitKey(LimitIds[i]));
        const std::optional<double> value = text ? ParseNumber(*text) : std::nullopt;
        if (!value) {
            return std::nullopt;
        }
        limits[i] = *value;
    }
    return FromLimits(limits);
}

std::string TableTravel::Text(Unit unit) const {
    const std::string name = UnitName(unit);
    return "x " + Range(xMin, xMax, unit) + " " + name + ", y " + Range(yMin, yMax, unit) + " " +
           name;
}

} // namespace Varneth::Charts
