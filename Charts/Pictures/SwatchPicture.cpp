// SPDX-License-Identifier: MIT
#include "Charts/Pictures/SwatchPicture.h"

#include "Charts/Pictures/RgbCanvas.h"
#include "Charts/Pictures/SrgbConverter.h"

#include <algorithm>

namespace Varneth::Charts {

std::string SwatchPicture::Encode(const std::vector<MeasuredPatch>& patches) {
    int rows = 0;
    int columns = 0;
    for (const MeasuredPatch& patch : patches) {
        rows = std::max(rows, patch.row + 1);
        columns = std::max(columns, patch.column + 1);
    }
    const int pitch = Swatch + Gap;
    const int width = 2 * Margin + std::max(columns, 1) * pitch - Gap;
    const int height = 2 * Margin + std::max(rows, 1) * pitch - Gap;
    RgbCanvas canvas(width, height, {Ground, Ground, Ground});

    SrgbConverter converter;
    for (const MeasuredPatch& patch : patches) {
        const int left = Margin + patch.column * pitch;
        const int top = Margin + patch.row * pitch;
        canvas.Fill(left, top, left + Swatch, top + Swatch, converter.ToSrgb(patch.lab));
    }
    return canvas.EncodePng();
}

} // namespace Varneth::Charts
