// SPDX-License-Identifier: MIT
#pragma once
#include <string>

namespace Varneth::Charts {

/// A 5 x 7 pixel font for the labels printed on charts: capital letters (small ones are
/// drawn as capitals, but for 'x'), digits and a little punctuation; '?' for the rest.
class PixelFont {
public:
    static constexpr int Width = 5;
    static constexpr int Height = 7;
    /// A character cell is the glyph and one empty column.
    static constexpr int Advance = Width + 1;

    /// Whether the pixel at column `x` (0 to 4), row `y` (0 to 6) of `c` is set.
    static bool Pixel(char c, int x, int y);
    /// Width of a text in font pixels, without the last character's empty column.
    static int TextWidth(const std::string& text);
};

} // namespace Varneth::Charts
