// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Model/MeasuredPatch.h"

#include <string>
#include <vector>

namespace Varneth::Charts {

/// A PNG picture of measured patches as colour swatches, one picture row per chart row
/// (MeasuredPatch::row) and one swatch per patch (MeasuredPatch::column), on a mid-grey
/// ground. Swatch (row r, column c) covers the square whose top-left corner is
/// (Margin + c * (Swatch + Gap), Margin + r * (Swatch + Gap)), Swatch pixels wide.
class SwatchPicture {
public:
    static constexpr int Swatch = 48;
    static constexpr int Gap = 6;
    static constexpr int Margin = 12;
    static constexpr unsigned char Ground = 128;

    /// The picture as the bytes of a PNG file. Throws ChartError (Kind::CannotWrite) when it
    /// cannot be made.
    static std::string Encode(const std::vector<MeasuredPatch>& patches);
};

} // namespace Varneth::Charts
