// SPDX-License-Identifier: MIT
#include "Table/TableSession.h"

#include "Failures/HostError.h"
#include "System/InterruptSignals.h"

namespace Varneth::Tools::q5t {

Unit ParseUnit(const std::string& text) {
    if (text == "mm") {
        return Unit::Millimetre;
    }
    if (text == "in") {
        return Unit::Inch;
    }
    if (text == "table") {
        return Unit::TableUnit;
    }
    throw HostError("unknown unit '" + text + "' (use mm, in or table)", ExitUsage);
}

Json PointJson(const Point& point, Unit unit) {
    Json object = Json::Object();
    object.Set("x", Json::Number(point.x, UnitDecimals(unit)))
        .Set("y", Json::Number(point.y, UnitDecimals(unit)))
        .Set("unit", Json::String(UnitName(unit)));
    return object;
}

void TableSession::ThrowIfInterrupted() {
    InterruptSignals::ThrowIfInterrupted();
}

void TableSession::Raise(const Charts::TableCall& call) {
    CallError error(call.function, call.code, call.lastError, call.extended);
    error.SetOptionKey(call.optionKey);
    error.SetMeaning(call.meaning);
    throw error;
}

void TableSession::SynchronizeWhitebases(std::vector<float> whiteBase) {
    if (whiteBase.size() != SpectralBands) {
        throw HostError("a white base has " + std::to_string(SpectralBands) + " values, not " +
                            std::to_string(whiteBase.size()),
                        ExitUsage);
    }
    Check(Driver().SynchronizeWhitebases(whiteBase.data()), "Q5_SynchronizeWhitebases");
}

} // namespace Varneth::Tools::q5t
