// SPDX-License-Identifier: MIT
#include "ChartReader.h"

#include "HostError.h"
#include "Numbers.h"

#include <algorithm>
#include <cmath>

namespace Varneth::Tools::q5t {

std::vector<MeasuredPatch> ChartReader::Read(const std::vector<ChartRow>& rows,
                                             const RowDone& rowDone) {
    std::vector<MeasuredPatch> patches;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const int index = static_cast<int>(row);
        const ChartRow& chartRow = rows[row];
        progress_.Show("reading row " + RowName(index) + " (" + std::to_string(row + 1) + " of " +
                       std::to_string(rows.size()) + ")");
        const double dx = chartRow.last.x - chartRow.first.x;
        const double dy = chartRow.last.y - chartRow.first.y;
        const double length = std::hypot(dx, dy);
        Point start = chartRow.first;
        Point end = chartRow.last;
        if (chartRow.patches > 1 && length > 0.0) {
            const double quarter = length / (chartRow.patches - 1) / 4.0;
            start = Point{start.x - dx / length * quarter, start.y - dy / length * quarter};
            end = Point{end.x + dx / length * quarter, end.y + dy / length * quarter};
        }
        std::vector<MeasuredPatch> found = session_.ScanRow(start, end, index);
        if (static_cast<int>(found.size()) != chartRow.patches) {
            throw HostError("row " + RowName(index) + ": the instrument recognised " +
                                CountOf(found.size(), "patch", "patches") + ", the row has " +
                                std::to_string(chartRow.patches),
                            ExitTableFailure);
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
    progress_.Done("read " + CountOf(patches.size(), "patch", "patches") + " in " +
                   CountOf(rows.size(), "row", "rows"));
    return patches;
}

} // namespace Varneth::Tools::q5t
