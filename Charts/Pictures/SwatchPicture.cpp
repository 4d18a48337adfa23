// SPDX-License-Identifier: MIT
#include "Charts/Pictures/SwatchPicture.h"

#include "Charts/ChartError.h"
#include "Charts/Pictures/SrgbConverter.h"

#include <algorithm>
#include <cstring>
#include <png.h>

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
    std::vector<png_byte> pixels(static_cast<std::size_t>(width) * height * 3, Ground);

    SrgbConverter converter;
    for (const MeasuredPatch& patch : patches) {
        const auto rgb = converter.ToSrgb(patch.lab);
        const int left = Margin + patch.column * pitch;
        const int top = Margin + patch.row * pitch;
        for (int y = top; y < top + Swatch; ++y) {
            png_byte* line = &pixels[(static_cast<std::size_t>(y) * width + left) * 3];
            for (int x = 0; x < Swatch; ++x) {
                std::memcpy(line + 3 * x, rgb.data(), 3);
            }
        }
    }

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // Sized first, then written: libpng says how much room the file takes.
    png_alloc_size_t size = 0;
    std::string bytes;
    bool ok = png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr) != 0;
    if (ok) {
        bytes.resize(size);
        ok = png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr) !=
             0;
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
