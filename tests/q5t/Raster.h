// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// A picture's samples, whatever the file: `channels` per pixel, 0 to 255 (to 65535 at 16
// bits), read back with libpng or libtiff.
struct Raster {
    int width = 0;
    int height = 0;
    int channels = 0;
    int bits = 0;
    double dpi = 0.0;
    int photometric = -1;
    std::vector<unsigned> samples;
    unsigned At(int x, int y, int channel) const {
        return samples[(static_cast<std::size_t>(y) * width + x) * channels + channel];
    }
};

// The picture in a PNG or a TIFF file; empty (width 0) when it cannot be read.
Raster ReadPng(const std::string& path);
Raster ReadTiff(const std::string& path);
