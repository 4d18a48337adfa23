// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Planning/ChartPlanner.h"
#include "Charts/Reading/TableTravel.h"

namespace Varneth::Charts {

/// What a layout must keep to for the table and the instrument to read it: paper no larger
/// than the table's travel (along the strips on x, across them on y), and patches no smaller
/// than the scan reads (ChartStyle::ReadablePatch). A host checks a layout's settings with it
/// before planning, unless the user forces them.
class SheetLimits {
public:
    /// Throws ChartError (Kind::Setting) naming the limit a setting breaks.
    static void Check(const ChartPlanner::Settings& settings,
                      const TableTravel& travel = TableTravel::Factory());
};

} // namespace Varneth::Charts
