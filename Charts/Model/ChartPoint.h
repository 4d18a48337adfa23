// SPDX-License-Identifier: MIT
#pragma once

namespace Varneth::Charts {

/// A point on a chart in millimetres from the paper's top-left corner: x along a strip,
/// y across the strips, down the sheet.
struct ChartPoint {
    double x = 0.0;
    double y = 0.0;
};

} // namespace Varneth::Charts
