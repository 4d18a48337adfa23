#include "ChartReader.h"

#include "HostError.h"
#include "Numbers.h"

namespace Varneth::Tools::q5t {

std::vector<MeasuredPatch> ChartReader::Read(const std::vector<ChartRow>& rows) {
    std::vector<MeasuredPatch> patches;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const int index = static_cast<int>(row);
        progress_.Show("reading row " + RowName(index) + " (" + std::to_string(row + 1) + " of " +
                       std::to_string(rows.size()) + ")");
        std::vector<MeasuredPatch> found = session_.ScanRow(rows[row].first, rows[row].last, index);
        if (static_cast<int>(found.size()) != rows[row].patches) {
            throw HostError("row " + RowName(index) + ": the instrument recognised " +
                                CountOf(found.size(), "patch", "patches") + ", the row has " +
                                std::to_string(rows[row].patches),
                            ExitTableFailure);
        }
        patches.insert(patches.end(), found.begin(), found.end());
    }
    progress_.Done("read " + CountOf(patches.size(), "patch", "patches") + " in " +
                   CountOf(rows.size(), "row", "rows"));
    return patches;
}

} // namespace Varneth::Tools::q5t
