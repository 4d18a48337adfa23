// SPDX-License-Identifier: MIT
#include "Charts/Model/ChartPlacement.h"

#include "Charts/ChartError.h"
#include "Charts/Model/NumberText.h"

#include <cmath>
#include <string>

namespace Varneth::Charts {

namespace {

constexpr double Pi = 3.14159265358979323846;

double Distance(double dx, double dy) {
    return std::hypot(dx, dy);
}

} // namespace

ChartPlacement ChartPlacement::FromTaught(const ChartLayout& layout,
                                          const std::array<Point, 3>& taught) {
    const std::array<const ChartPatch*, 3> patches = layout.TeachingPatches();
    std::array<ChartPoint, 3> chart{};
    for (int i = 0; i < 3; ++i) {
        chart[i] = layout.Centre(*patches[i]);
    }

    // Every pair of different patches: as far apart on the table as on the chart?
    std::string misfits;
    for (int a = 0; a < 3; ++a) {
        for (int b = a + 1; b < 3; ++b) {
            if (patches[a] == patches[b]) {
                continue;
            }
            const double onChart = Distance(chart[b].x - chart[a].x, chart[b].y - chart[a].y);
            const double onTable = Distance(taught[b].x - taught[a].x, taught[b].y - taught[a].y);
            const double off = std::fabs(onTable - onChart);
            if (off > std::max(Tolerance * onChart, MinimumSlack)) {
                misfits += (misfits.empty() ? "" : "; ") + std::string("from ") +
                           patches[a]->Location() + " to " + patches[b]->Location() + " is " +
                           FormatFixed(onTable, 1) + " mm on the table but " +
                           FormatFixed(onChart, 1) + " mm on the chart";
            }
        }
    }
    if (!misfits.empty()) {
        std::string again = patches[0]->Location();
        for (int i = 1; i < 3; ++i) {
            if (patches[i] != patches[0]) {
                again += ", " + patches[i]->Location();
            }
        }
        throw ChartError(ChartError::Kind::Placement,
                         "the taught patches do not fit the layout: " + misfits + " (more than " +
                             FormatFixed(Tolerance * 100.0, 0) +
                             " % off: a wrong patch taught?); teach " + again + " again");
    }

    // Distances alone take a sheet laid face down, or the patches taught in a mirrored order:
    // the last strip then lies on the other side of the first strip on the table than on the
    // chart, and the read would run beside the strips from the second one on.
    const double chartTurn = (chart[1].x - chart[0].x) * (chart[2].y - chart[0].y) -
                             (chart[1].y - chart[0].y) * (chart[2].x - chart[0].x);
    const double tableTurn = (taught[1].x - taught[0].x) * (taught[2].y - taught[0].y) -
                             (taught[1].y - taught[0].y) * (taught[2].x - taught[0].x);
    if (chartTurn * tableTurn < 0.0) {
        throw ChartError(ChartError::Kind::Placement,
                         "the taught patches lie mirrored: " + patches[2]->Location() +
                             " is on the other side of the line from " + patches[0]->Location() +
                             " to " + patches[1]->Location() +
                             " than on the chart (the sheet face down, or the patches taught "
                             "in another order?); teach " +
                             patches[0]->Location() + ", " + patches[1]->Location() + ", " +
                             patches[2]->Location() + " again");
    }

    ChartPlacement placement;
    placement.taught_ = taught;
    placement.anchor_ = chart[0];
    const double ux = chart[1].x - chart[0].x, uy = chart[1].y - chart[0].y;
    const double vx = chart[2].x - chart[0].x, vy = chart[2].y - chart[0].y;
    const double px = taught[1].x - taught[0].x, py = taught[1].y - taught[0].y;
    const double qx = taught[2].x - taught[0].x, qy = taught[2].y - taught[0].y;
    const double det = ux * vy - uy * vx;
    const bool along = Distance(ux, uy) > 0.0;
    const bool across = Distance(vx, vy) > 0.0;
    if (along && across && std::fabs(det) > 1e-9) {
        // M [u v] = [p q]: M = [p q] [u v]^-1.
        placement.m_[0][0] = (px * vy - qx * uy) / det;
        placement.m_[0][1] = (qx * ux - px * vx) / det;
        placement.m_[1][0] = (py * vy - qy * uy) / det;
        placement.m_[1][1] = (qy * ux - py * vx) / det;
    } else if (along || across) {
        // One direction known: a rotation and a scale, square to it across.
        const double cx = along ? ux : vx, cy = along ? uy : vy;
        const double tx = along ? px : qx, ty = along ? py : qy;
        const double length = cx * cx + cy * cy;
        const double a = (tx * cx + ty * cy) / length;
        const double b = (ty * cx - tx * cy) / length;
        placement.m_[0][0] = a;
        placement.m_[0][1] = -b;
        placement.m_[1][0] = b;
        placement.m_[1][1] = a;
    }
    return placement;
}

Point ChartPlacement::ToTable(const ChartPoint& point) const {
    const double dx = point.x - anchor_.x;
    const double dy = point.y - anchor_.y;
    return Point{taught_[0].x + m_[0][0] * dx + m_[0][1] * dy,
                 taught_[0].y + m_[1][0] * dx + m_[1][1] * dy};
}

double ChartPlacement::RotationDegrees() const {
    return std::atan2(m_[1][0], m_[0][0]) * 180.0 / Pi;
}

double ChartPlacement::ScaleAlong() const {
    return Distance(m_[0][0], m_[1][0]);
}

double ChartPlacement::ScaleAcross() const {
    return Distance(m_[0][1], m_[1][1]);
}

} // namespace Varneth::Charts
