// SPDX-License-Identifier: MIT
#include "Raster.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <tiffio.h>

Raster ReadPng(const std::string& path) {
    Raster raster;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return raster;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_info(png, info);
        raster.width = static_cast<int>(png_get_image_width(png, info));
        raster.height = static_cast<int>(png_get_image_height(png, info));
        raster.channels = png_get_channels(png, info);
        raster.bits = png_get_bit_depth(png, info);
        raster.dpi = png_get_x_pixels_per_meter(png, info) * 0.0254;
        std::vector<png_byte> row(png_get_rowbytes(png, info));
        for (int y = 0; y < raster.height; ++y) {
            png_read_row(png, row.data(), nullptr);
            for (std::size_t i = 0; i < row.size(); i += raster.bits / 8) {
                raster.samples.push_back(raster.bits == 16 ? (row[i] << 8 | row[i + 1]) : row[i]);
            }
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return raster;
}

Raster ReadTiff(const std::string& path) {
    Raster raster;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr) {
        return raster;
    }
    uint32_t width = 0, height = 0;
    uint16_t channels = 0, bits = 0, photometric = 0;
    float dpi = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &channels);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &dpi);
    raster = Raster{int(width), int(height), channels, bits, dpi, photometric, {}};
    std::vector<unsigned char> row(TIFFScanlineSize(tiff));
    for (uint32_t y = 0; y < height; ++y) {
        TIFFReadScanline(tiff, row.data(), y, 0);
        for (std::size_t i = 0; i < row.size(); i += bits / 8) {
            unsigned sample = row[i];
            if (bits == 16) {
                uint16_t wide = 0;
                std::memcpy(&wide, &row[i], 2);
                sample = wide;
            }
            raster.samples.push_back(sample);
        }
    }
    TIFFClose(tiff);
    return raster;
}
