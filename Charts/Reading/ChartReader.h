// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Model/MeasuredPatch.h"
#include "Charts/Reading/ReadListener.h"
#include "Charts/Table/TableSession.h"

#include <functional>
#include <vector>

namespace Varneth::Charts {

/// One row of a chart: the centres of its first and last patch and how many patches it has.
struct ChartRow {
    Point first;
    Point last;
    int patches = 0;
};

/// Reads a chart row by row, the rows given as numbers: each row is one scan along the scan
/// line (ScanLine: the pitch is the row's length shared out among its patches), so that the
/// scan never runs past the chart onto the bare table. The instrument splits the scan into
/// the row's patches, which are named by their place on the chart: row letters in the order
/// given, patches numbered from the row's left end (its smaller X; its smaller Y for a row
/// that runs along Y), whichever way the row was given.
class ChartReader {
public:
    /// Called after each row with every patch read so far.
    using RowDone = std::function<void(const std::vector<MeasuredPatch>&)>;

    ChartReader(TableSession& session, ReadListener& listener)
        : session_(session), listener_(listener) {}

    /// All patches, row after row. Throws ChartError (Kind::Reading) when the instrument
    /// recognises another number of patches in a row than the row has, and what the session
    /// raises when a call fails; the rows before were handed to `rowDone`.
    std::vector<MeasuredPatch> Read(const std::vector<ChartRow>& rows,
                                    const RowDone& rowDone = nullptr);

private:
    TableSession& session_;
    ReadListener& listener_;
};

} // namespace Varneth::Charts
