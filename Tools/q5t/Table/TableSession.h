// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Model/MeasuredPatch.h"
#include "Charts/Table/HostLibrary.h"
#include "Charts/Table/TableSession.h"
#include "Charts/Table/TableUnits.h"
#include "Output/Json.h"

#include <string>
#include <vector>

namespace Varneth::Tools::q5t {

// The chart library's table, as q5t uses it.
using Charts::FirstWavelength;
using Charts::FormatPoint;
using Charts::FromTableUnits;
using Charts::HostLibrary;
using Charts::MeasuredPatch;
using Charts::Point;
using Charts::RowName;
using Charts::SpectralBands;
using Charts::Unit;
using Charts::UnitDecimals;
using Charts::UnitName;
using Charts::WavelengthStep;

/// "mm", "in" or "table"; throws HostError (ExitUsage) for anything else.
Unit ParseUnit(const std::string& text);
/// {"x": 12.5, "y": 30, "unit": "mm"}
Json PointJson(const Point& point, Unit unit);

/// The table as q5t sees it through the library's functions (the chart library's session):
/// every call that fails throws CallError with the library's last error and extended
/// information, and an interrupt (Ctrl-C, SIGTERM) noted during a call throws Interrupted
/// once the call has ended.
class TableSession : public Charts::TableSession {
public:
    explicit TableSession(HostLibrary& library) : Charts::TableSession(library) {}

    void SynchronizeWhitebases(std::vector<float> whiteBase);

    void ThrowIfInterrupted() override;
    [[noreturn]] void Raise(const Charts::TableCall& call) override;
};

} // namespace Varneth::Tools::q5t
