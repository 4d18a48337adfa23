// SPDX-License-Identifier: MIT
#include "Charts/Planning/SheetLimits.h"

#include "Charts/ChartError.h"
#include "Charts/Model/ChartStyle.h"
#include "Charts/Model/NumberText.h"
#include "Charts/Table/TableUnits.h"

namespace Varneth::Charts {

namespace {

std::string Mm(double value) {
    return FormatCompact(value, 1);
}

} // namespace

void SheetLimits::Check(const ChartPlanner::Settings& settings, const TableTravel& travel) {
    const PaperSize& paper = settings.paper;
    const double reachX = FromTableUnits(travel.xMax - travel.xMin, Unit::Millimetre);
    const double reachY = FromTableUnits(travel.yMax - travel.yMin, Unit::Millimetre);
    if (paper.width > reachX || paper.height > reachY) {
        throw ChartError(ChartError::Kind::Setting,
                         "the paper " + paper.name + " (" + Mm(paper.width) + " x " +
                             Mm(paper.height) + " mm) is larger than the table's travel of " +
                             Mm(reachX) + " x " + Mm(reachY) +
                             " mm: the head cannot reach all of it");
    }
    const double smallest = ChartStyle::ReadablePatch;
    if (settings.patchWidth < smallest || settings.patchHeight < smallest) {
        throw ChartError(
            ChartError::Kind::Setting,
            "patches of " + Mm(settings.patchWidth) + " x " + Mm(settings.patchHeight) +
                " mm are smaller than the instrument reads: a patch needs at least " +
                Mm(smallest) + " mm on either side (" +
                std::to_string(ChartStyle::SamplesPerPatch) + " samples " +
                Mm(ChartStyle::SampleSpacing) + " mm apart at the scan's " +
                Mm(ChartStyle::ScanSpeed) + " mm/s, and " + Mm(ChartStyle::PlacementMargin) +
                " mm at either edge for the placement)");
    }
}

} // namespace Varneth::Charts
