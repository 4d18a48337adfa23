// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Model/ChartPoint.h"

namespace Varneth::Charts {

/// Where the scan of a row of patches starts and ends: a quarter of the patch pitch before
/// the first patch's centre and a quarter past the last's, along the row. The instrument
/// splits a scan where the colour changes, so the scan must take in some of the first and
/// the last patch, and it must not run past them onto the paper or the bare table, which
/// would make a patch of their own. Every scan of a row or a strip follows this rule.
struct ScanLine {
    ChartPoint start;
    ChartPoint end;

    /// The scan of a row whose first and last patch centres are `first` and `last`, `along`
    /// the row's direction (a unit vector), its patches `pitch` apart (0 for a row of one
    /// patch whose pitch is not known: then the scan is the centre alone).
    static ScanLine Along(const ChartPoint& first, const ChartPoint& last, const ChartPoint& along,
                          double pitch);
};

} // namespace Varneth::Charts
