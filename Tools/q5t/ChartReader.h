// SPDX-License-Identifier: MIT
#pragma once
#include "MeasuredPatch.h"
#include "Progress.h"
#include "TableSession.h"

#include <functional>
#include <vector>

namespace Varneth::Tools::q5t {

/// One row of a chart: the centres of its first and last patch and how many patches it has.
struct ChartRow {
    Point first;
    Point last;
    int patches = 0;
};

/// Reads a chart row by row, the rows given as numbers: each row is one scan from a
/// quarter patch inside its first patch to a quarter patch inside its last (the pitch is
/// the rows' length shared out among its patches), so that the scan never runs past the
/// chart onto the bare table. The instrument splits the scan into the row's patches, which
/// are named by their place on the chart: row letters in the order given, patches numbered
/// from the row's left end (its smaller X; its smaller Y for a row that runs along Y),
/// whichever way the row was given.
class ChartReader {
public:
    /// Called after each row with every patch read so far.
    using RowDone = std::function<void(const std::vector<MeasuredPatch>&)>;

    ChartReader(TableSession& session, Progress& progress)
        : session_(session), progress_(progress) {}

    /// All patches, row after row. Throws HostError (ExitTableFailure) when the instrument
    /// recognises another number of patches in a row than the row has, CallError when a
    /// call fails; the rows before were handed to `rowDone`.
    std::vector<MeasuredPatch> Read(const std::vector<ChartRow>& rows,
                                    const RowDone& rowDone = nullptr);

private:
    TableSession& session_;
    Progress& progress_;
};

} // namespace Varneth::Tools::q5t
