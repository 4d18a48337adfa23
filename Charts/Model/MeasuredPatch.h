// SPDX-License-Identifier: MIT
#pragma once
#include "q5table.h"

#include <array>
#include <string>

namespace Varneth::Charts {

/// Number of spectral values per measurement: 380 nm to 730 nm in 10 nm steps.
constexpr int SpectralBands = Q5_SPECTRAL_VALUES;
constexpr int FirstWavelength = 380;
constexpr int WavelengthStep = 10;

/// One measured patch of a chart, as it is written to the result files.
struct MeasuredPatch {
    std::string name;            ///< row letter and column number, "A1", "A2", ..., "B1"
    int row = 0;                 ///< zero-based row of the chart
    int column = 0;              ///< zero-based position in its row
    std::array<double, 3> lab{}; ///< CIELAB, D50, 2 degree observer
    std::array<double, SpectralBands> spectrum{};
};

/// Row letters as spreadsheets name columns: A to Z, then AA, AB, ...
std::string RowName(int row);

} // namespace Varneth::Charts
