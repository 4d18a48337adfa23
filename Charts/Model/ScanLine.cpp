// SPDX-License-Identifier: MIT
#include "Charts/Model/ScanLine.h"

namespace Varneth::Charts {

ScanLine ScanLine::Along(const ChartPoint& first, const ChartPoint& last, const ChartPoint& along,
                         double pitch) {
    const double quarter = pitch / 4.0;
    return ScanLine{ChartPoint{first.x - along.x * quarter, first.y - along.y * quarter},
                    ChartPoint{last.x + along.x * quarter, last.y + along.y * quarter}};
}

} // namespace Varneth::Charts
