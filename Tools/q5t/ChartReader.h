#pragma once
#include "MeasuredPatch.h"
#include "Progress.h"
#include "TableSession.h"

#include <vector>

namespace Varneth::Tools::q5t {

/// One row of a chart: the centres of its first and last patch and how many patches it has.
struct ChartRow {
    Point first;
    Point last;
    int patches = 0;
};

/// Reads a chart row by row: each row is one scan from the centre of its first patch to the
/// centre of its last, which the instrument splits into the row's patches.
class ChartReader {
public:
    ChartReader(TableSession& session, Progress& progress)
        : session_(session), progress_(progress) {}

    /// All patches, row after row. Throws HostError (ExitTableFailure) when the instrument
    /// recognises another number of patches in a row than the row has, CallError when a
    /// call fails.
    std::vector<MeasuredPatch> Read(const std::vector<ChartRow>& rows);

private:
    TableSession& session_;
    Progress& progress_;
};

} // namespace Varneth::Tools::q5t
