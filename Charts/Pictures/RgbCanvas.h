// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Varneth::Charts {

/// An 8-bit sRGB picture held whole in memory, drawn on in rectangles, pixels and PixelFont
/// text, and encoded as the bytes of a PNG file (for ReplaceFile to write whole). Drawing
/// outside the picture is cut off.
class RgbCanvas {
public:
    using Rgb = std::array<std::uint8_t, 3>;

    /// A picture of `width` x `height` pixels (at least one each) in `ground`.
    RgbCanvas(int width, int height, Rgb ground);

    int Width() const { return width_; }
    int Height() const { return height_; }
    Rgb At(int x, int y) const;

    void Set(int x, int y, Rgb colour);
    /// The pixels [x0, x1) x [y0, y1).
    void Fill(int x0, int y0, int x1, int y1, Rgb colour);
    /// `text` in PixelFont, each font pixel `pixel` x `pixel` picture pixels, its top-left
    /// corner at (left, top); returns the text's width in picture pixels.
    int Text(const std::string& text, int left, int top, int pixel, Rgb colour);

    /// The picture as the bytes of a PNG file. Throws ChartError (Kind::CannotWrite) when it
    /// cannot be made.
    std::string EncodePng() const;

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
};

} // namespace Varneth::Charts
