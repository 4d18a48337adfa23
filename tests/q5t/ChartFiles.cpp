// SPDX-License-Identifier: MIT
#include "ChartFiles.h"

#include "Charts/Pictures/SrgbConverter.h"
#include "Charts/Pictures/SwatchPicture.h"
#include "Subprocess.h"
#include "q5sim.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <png.h>
#include <vector>

using Varneth::Charts::SrgbConverter;
using Varneth::Charts::SwatchPicture;

namespace {

// How far a patch measured by a calibrated instrument may lie from the chart's own colour
// and reflectance.
constexpr double LabTolerance = 0.5;
constexpr double SpectrumTolerance = 0.002;

struct It8 {
    explicit It8(const std::string& path) : handle(cmsIT8LoadFromFile(nullptr, path.c_str())) {}
    ~It8() {
        if (handle != nullptr) {
            cmsIT8Free(handle);
        }
    }
    double Number(int set, const char* field) const {
        return cmsIT8GetDataRowColDbl(handle, set, cmsIT8FindDataFormat(handle, field));
    }
    std::string Text(int set, const char* field) const {
        const char* text = cmsIT8GetDataRowCol(handle, set, cmsIT8FindDataFormat(handle, field));
        return text ? text : "";
    }
    cmsHANDLE handle;
};

struct Picture {
    explicit Picture(const std::string& path) {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
            return;
        }
        image.format = PNG_FORMAT_RGB;
        pixels.resize(PNG_IMAGE_SIZE(image));
        if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0) {
            width = static_cast<int>(image.width);
            height = static_cast<int>(image.height);
        }
        png_image_free(&image);
    }
    std::array<int, 3> At(int x, int y) const {
        const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
        return {pixels[at], pixels[at + 1], pixels[at + 2]};
    }
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

std::string SpectralField(int band) {
    return "SPECTRAL_" + std::to_string(380 + 10 * band);
}

} // namespace

void ChartFiles::ExpectCgatsMatchesChart() const {
    It8 it8(cgats_);
    ASSERT_NE(it8.handle, nullptr) << ReadText(cgats_);
    EXPECT_STREQ(cmsIT8GetSheetType(it8.handle), "CGATS.17");
    EXPECT_EQ(cmsIT8GetPropertyDbl(it8.handle, "NUMBER_OF_FIELDS"), 41);
    const int rows = q5sim_chart_rows(0);
    const int columns = q5sim_chart_columns(0);
    ASSERT_EQ(cmsIT8GetPropertyDbl(it8.handle, "NUMBER_OF_SETS"), rows * columns);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int set = row * columns + column;
            const std::string name = std::string(1, char('A' + row)) + std::to_string(column + 1);
            SCOPED_TRACE(name);
            EXPECT_EQ(it8.Text(set, "SAMPLE_ID"), std::to_string(set + 1));
            EXPECT_EQ(it8.Text(set, "SAMPLE_NAME"), name);
            float lab[3];
            ASSERT_EQ(q5sim_chart_patch_lab(0, row, column, lab), 0);
            EXPECT_NEAR(it8.Number(set, "LAB_L"), lab[0], LabTolerance);
            EXPECT_NEAR(it8.Number(set, "LAB_A"), lab[1], LabTolerance);
            EXPECT_NEAR(it8.Number(set, "LAB_B"), lab[2], LabTolerance);
            float spectrum[36];
            ASSERT_EQ(q5sim_chart_patch_spectrum(0, row, column, spectrum), 0);
            for (int band = 0; band < 36; ++band) {
                EXPECT_NEAR(it8.Number(set, SpectralField(band).c_str()), spectrum[band],
                            SpectrumTolerance)
                    << SpectralField(band);
            }
        }
    }
}

void ChartFiles::ExpectPictureShowsThePatches() const {
    const Picture picture(png_);
    const int rows = q5sim_chart_rows(0);
    const int columns = q5sim_chart_columns(0);
    const int pitch = SwatchPicture::Swatch + SwatchPicture::Gap;
    ASSERT_EQ(picture.width, 2 * SwatchPicture::Margin + columns * pitch - SwatchPicture::Gap);
    ASSERT_EQ(picture.height, 2 * SwatchPicture::Margin + rows * pitch - SwatchPicture::Gap);
    const It8 it8(cgats_);
    ASSERT_NE(it8.handle, nullptr) << ReadText(cgats_);
    const SrgbConverter converter;
    const std::array<int, 3> ground = {128, 128, 128};
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
            const int set = row * columns + column;
            const auto rgb = converter.ToSrgb(
                {it8.Number(set, "LAB_L"), it8.Number(set, "LAB_A"), it8.Number(set, "LAB_B")});
            const std::array<int, 3> expected = {rgb[0], rgb[1], rgb[2]};
            const int left = SwatchPicture::Margin + column * pitch;
            const int top = SwatchPicture::Margin + row * pitch;
            // The swatch's corners and centre, and the ground just outside it.
            EXPECT_EQ(picture.At(left, top), expected);
            EXPECT_EQ(picture.At(left + SwatchPicture::Swatch - 1, top + SwatchPicture::Swatch - 1),
                      expected);
            EXPECT_EQ(picture.At(left + SwatchPicture::Swatch / 2, top + SwatchPicture::Swatch / 2),
                      expected);
            EXPECT_EQ(picture.At(left + SwatchPicture::Swatch, top), ground);
            EXPECT_EQ(picture.At(left, top - 1), ground);
            // Measured within tolerance, the swatch shows nearly the chart's own colour.
            float lab[3];
            ASSERT_EQ(q5sim_chart_patch_lab(0, row, column, lab), 0);
            const auto truth = converter.ToSrgb({lab[0], lab[1], lab[2]});
            for (int channel = 0; channel < 3; ++channel) {
                EXPECT_NEAR(expected[channel], truth[channel], 4) << "channel " << channel;
            }
        }
    }
}
