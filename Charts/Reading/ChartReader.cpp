// SPDX-License-Identifier: MIT
#include "Charts/Reading/ChartReader.h"

#include "Charts/ChartError.h"
#include "Charts/Model/NumberText.h"
#include "Charts/Model/ScanLine.h"

#include <algorithm>
#include <cmath>

namespace Varneth::Charts {

namespace {

// A row given on the table is a chart in the table's own millimetres.
ChartPoint OnChart(const Point& point) {
    return ChartPoint{point.x, point.y};
}

Point OnTable(const ChartPoint& point) {
    return Point{point.x, point.y};
}

} // namespace

std::vector<MeasuredPatch> ChartReader::Read(const std::vector<ChartRow>& rows,
                                             const RowDone& rowDone) {
    std::vector<MeasuredPatch> patches;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const int index = static_cast<int>(row);
        const ChartRow& chartRow = rows[row];
        ReadEvent reading;
        reading.strip = index;
        reading.number = index + 1;
        reading.of = static_cast<int>(rows.size());
        reading.text = "reading row " + RowName(index) + " (" + std::to_string(row + 1) + " of " +
                       std::to_string(rows.size()) + ")";
        listener_.Progress(reading);
        const double dx = chartRow.last.x - chartRow.first.x;
        const double dy = chartRow.last.y - chartRow.first.y;
        const double length = std::hypot(dx, dy);
        ScanLine scan{OnChart(chartRow.first), OnChart(chartRow.last)};
        if (chartRow.patches > 1 && length > 0.0) {
            scan = ScanLine::Along(OnChart(chartRow.first), OnChart(chartRow.last),
                                   ChartPoint{dx / length, dy / length},
                                   length / (chartRow.patches - 1));
        }
        std::vector<MeasuredPatch> found =
            session_.ScanRow(OnTable(scan.start), OnTable(scan.end), index);
        if (static_cast<int>(found.size()) != chartRow.patches) {
            throw ChartError(ChartError::Kind::Reading,
                             "row " + RowName(index) + ": the instrument recognised " +
                                 CountOf(found.size(), "patch", "patches") + ", the row has " +
                                 std::to_string(chartRow.patches));
        }
        // Named from the chart's left end (its top for a row along Y), not the scan's start.
        const bool backwards = std::fabs(dx) >= std::fabs(dy) ? dx < 0.0 : dy < 0.0;
        if (backwards) {
            std::reverse(found.begin(), found.end());
        }
        for (std::size_t column = 0; column < found.size(); ++column) {
            found[column].column = static_cast<int>(column);
            found[column].name = RowName(index) + std::to_string(column + 1);
        }
        patches.insert(patches.end(), found.begin(), found.end());
        if (rowDone) {
            rowDone(patches);
        }
    }
    ReadEvent done;
    done.kind = ReadEvent::Kind::Done;
    done.of = static_cast<int>(rows.size());
    done.text = "read " + CountOf(patches.size(), "patch", "patches") + " in " +
                CountOf(rows.size(), "row", "rows");
    listener_.Progress(done);
    return patches;
}

} // namespace Varneth::Charts
