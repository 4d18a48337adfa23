// SPDX-License-Identifier: MIT
#include "Charts/Pictures/RgbCanvas.h"

#include "Charts/ChartError.h"
#include "Charts/Pictures/PixelFont.h"

#include <algorithm>
#include <cstring>
#include <png.h>

namespace Varneth::Charts {

RgbCanvas::RgbCanvas(int width, int height, Rgb ground)
    : width_(std::max(width, 1)), height_(std::max(height, 1)) {
    pixels_.resize(static_cast<std::size_t>(width_) * height_ * 3);
    Fill(0, 0, width_, height_, ground);
}

RgbCanvas::Rgb RgbCanvas::At(int x, int y) const {
    const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 3];
    return {p[0], p[1], p[2]};
}

void RgbCanvas::Set(int x, int y, Rgb colour) {
    if (x >= 0 && x < width_ && y >= 0 && y < height_) {
        std::memcpy(&pixels_[(static_cast<std::size_t>(y) * width_ + x) * 3], colour.data(), 3);
    }
}

void RgbCanvas::Fill(int x0, int y0, int x1, int y1, Rgb colour) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width_);
    y1 = std::min(y1, height_);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            std::memcpy(&pixels_[(static_cast<std::size_t>(y) * width_ + x) * 3], colour.data(), 3);
        }
    }
}

int RgbCanvas::Text(const std::string& text, int left, int top, int pixel, Rgb colour) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        for (int y = 0; y < PixelFont::Height; ++y) {
            for (int x = 0; x < PixelFont::Width; ++x) {
                if (PixelFont::Pixel(text[i], x, y)) {
                    const int cellX = left + (static_cast<int>(i) * PixelFont::Advance + x) * pixel;
                    const int cellY = top + y * pixel;
                    Fill(cellX, cellY, cellX + pixel, cellY + pixel, colour);
                }
            }
        }
    }
    return PixelFont::TextWidth(text) * pixel;
}

std::string RgbCanvas::EncodePng() const {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width_);
    image.height = static_cast<png_uint_32>(height_);
    image.format = PNG_FORMAT_RGB;
    // Sized first, then written: libpng says how much room the file takes.
    png_alloc_size_t size = 0;
    std::string bytes;
    bool ok = png_image_write_to_memory(&image, nullptr, &size, 0, pixels_.data(), 0, nullptr) != 0;
    if (ok) {
        bytes.resize(size);
        ok = png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels_.data(), 0,
                                       nullptr) != 0;
        bytes.resize(size);
    }
    const std::string why = image.message;
    png_image_free(&image);
    if (!ok) {
        throw ChartError(ChartError::Kind::CannotWrite, "cannot make the picture: " + why);
    }
    return bytes;
}

} // namespace Varneth::Charts
