// SPDX-License-Identifier: MIT
// q5chart.h: placements from taught points, read and written.
#include "Charts/CApi/CallGuard.h"
#include "Charts/Files/PlacementFile.h"
#include "Charts/Files/ReplaceFile.h"

#include <cmath>

using Varneth::Charts::ChartError;
using Varneth::Charts::ChartPlacement;
using Varneth::Charts::Point;
using namespace Varneth::Charts::CApi;

extern "C" {

Q5CHART_API Q5ChartPlacement* Q5CHART_CALL q5chart_placement_from_points(
    Q5ChartContext* context, const Q5ChartLayout* layout, const double points[6]) {
    Q5ChartPlacement* made = nullptr;
    Guarded(context, [&] {
        Require(layout, "the layout");
        Require(points, "the points");
        std::array<Point, 3> taught;
        for (int i = 0; i < 3; ++i) {
            if (!std::isfinite(points[2 * i]) || !std::isfinite(points[2 * i + 1])) {
                throw ChartError(ChartError::Kind::Parameter,
                                 "the position of " + layout->teaching[i] + " is not a number");
            }
            taught[i] = Point{points[2 * i], points[2 * i + 1]};
        }
        made = new Q5ChartPlacement{ChartPlacement::FromTaught(layout->layout, taught)};
    });
    return made;
}

Q5CHART_API Q5ChartPlacement* Q5CHART_CALL q5chart_placement_read(Q5ChartContext* context,
                                                                  const char* path,
                                                                  const Q5ChartLayout* layout) {
    Q5ChartPlacement* read = nullptr;
    Guarded(context, [&] {
        Require(path, "the placement file");
        Require(layout, "the layout");
        read = new Q5ChartPlacement{Varneth::Charts::PlacementFile::Read(path, layout->layout)};
    });
    return read;
}

Q5CHART_API int Q5CHART_CALL q5chart_placement_write(Q5ChartContext* context,
                                                     const Q5ChartPlacement* placement,
                                                     const Q5ChartLayout* layout, const char* path,
                                                     const char* layoutName) {
    return Guarded(context, [&] {
        Require(placement, "the placement");
        Require(layout, "the layout");
        Require(path, "the placement file");
        if (!layout->path.empty()) {
            Varneth::Charts::RefuseToOverwrite(path, "placement", layout->path, "layout");
        }
        Varneth::Charts::ReplaceFile(path, [&](const std::string& aside) {
            Varneth::Charts::PlacementFile::Write(aside, placement->placement, layout->layout,
                                                  layoutName != nullptr ? layoutName : "");
        });
    });
}

Q5CHART_API int Q5CHART_CALL q5chart_placement_describe(const Q5ChartPlacement* placement,
                                                        double* originX, double* originY,
                                                        double* degrees, double* scaleAlong,
                                                        double* scaleAcross) {
    if (placement == nullptr) {
        return Q5CHART_ERROR_PARAMETER;
    }
    const ChartPlacement& p = placement->placement;
    const Point origin = p.Origin();
    Put(originX, origin.x);
    Put(originY, origin.y);
    Put(degrees, p.RotationDegrees());
    Put(scaleAlong, p.ScaleAlong());
    Put(scaleAcross, p.ScaleAcross());
    return Q5CHART_OK;
}

Q5CHART_API int Q5CHART_CALL q5chart_placement_to_table(const Q5ChartPlacement* placement,
                                                        double chartX, double chartY, double* x,
                                                        double* y) {
    if (placement == nullptr) {
        return Q5CHART_ERROR_PARAMETER;
    }
    const Point at = placement->placement.ToTable(Varneth::Charts::ChartPoint{chartX, chartY});
    Put(x, at.x);
    Put(y, at.y);
    return Q5CHART_OK;
}

Q5CHART_API void Q5CHART_CALL q5chart_placement_free(Q5ChartPlacement* placement) {
    delete placement;
}

} // extern "C"
