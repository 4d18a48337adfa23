// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Table/TableSession.h"

#include <optional>
#include <string>

namespace Varneth::Charts {

/// How far the head can go: the motor limits of the table's configuration block, in the
/// table's own unit (0.1 mm).
struct TableTravel {
    double xMin = 0.0;
    double xMax = 0.0;
    double yMin = 0.0;
    double yMax = 0.0;

    /// The travel of a table with its factory configuration block: x 0 to 6400, y 0 to
    /// 4600 (640 x 460 mm), for checks made without a table, such as a layout's.
    static TableTravel Factory() { return TableTravel{0.0, 6400.0, 0.0, 4600.0}; }
    /// Reads the limits from the open table (flash ids 1009 and 1010 for x, 1011 and 1012
    /// for y). A failed read is raised as the session raises a failed call.
    static TableTravel Read(TableSession& session);
    /// The limits, or nothing when the table does not tell them.
    static std::optional<TableTravel> TryRead(TableSession& session);

    /// "x 0–640 mm, y 0–460 mm"
    std::string Text(Unit unit) const;
};

} // namespace Varneth::Charts
