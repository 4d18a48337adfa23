// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Model/ChartLayout.h"
#include "Charts/Table/TableUnits.h"

#include <array>

namespace Varneth::Charts {

/// Where a chart lies on the table: the map from chart millimetres to table millimetres,
/// fixed by where three patches were found on the table (the layout's teaching patches: the
/// first and last patch of the first strip and the first of the last strip). Three points
/// fix an offset, a rotation and a scale along and across the strips, so a sheet laid a
/// little skewed or printed a little scaled is still read along its strips. A one-strip
/// chart is fixed by two points (across the strips it is taken square and equally scaled),
/// a one-patch chart by one.
class ChartPlacement {
public:
    /// Taught points may differ from the layout's distances by this share, or by
    /// MinimumSlack millimetres, whichever is larger, before they are refused.
    static constexpr double Tolerance = 0.03;
    static constexpr double MinimumSlack = 1.0;

    /// The placement from the table positions (mm) of the layout's three teaching patches,
    /// in their order (TeachingPatches). Throws ChartError (Kind::Placement) naming the patches
    /// whose distance on the table does not fit the layout's, and for points that lie
    /// mirrored (a sheet face down), which distances alone cannot tell.
    static ChartPlacement FromTaught(const ChartLayout& layout, const std::array<Point, 3>& taught);

    /// Where a chart point lies on the table, mm.
    Point ToTable(const ChartPoint& point) const;
    const std::array<Point, 3>& Taught() const { return taught_; }
    /// Where the chart's origin (the paper's top-left corner) lies, mm.
    Point Origin() const { return ToTable(ChartPoint{0.0, 0.0}); }
    /// The strips' direction on the table, degrees from the table's x axis towards its y.
    double RotationDegrees() const;
    /// Table millimetres per chart millimetre along and across the strips.
    double ScaleAlong() const;
    double ScaleAcross() const;

private:
    ChartPlacement() = default;

    std::array<Point, 3> taught_{};
    ChartPoint anchor_; ///< the first teaching patch's centre on the chart
    double m_[2][2] = {{1.0, 0.0}, {0.0, 1.0}};
};

} // namespace Varneth::Charts
