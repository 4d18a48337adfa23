// SPDX-License-Identifier: MIT
#include "Charts/Pictures/ChartPicture.h"

#include "Charts/ChartError.h"
#include "Charts/Model/ChartStyle.h"
#include "Charts/Model/SheetCode.h"
#include "Charts/Pictures/PixelFont.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <png.h>
#include <tiffio.h>

namespace Varneth::Charts {

namespace {

constexpr double MillimetresPerInch = 25.4;

// A rectangle of pixels [x0, x1) x [y0, y1) in one colour (device values, 0 to 100).
struct Area {
    int x0, y0, x1, y1;
    const std::vector<double>* colour;
};

// The chart as areas of colour over the paper, rendered one pixel row at a time.
class Raster {
public:
    Raster(const ChartLayout& layout, const ChartPicture::Settings& settings)
        : space_(layout.Space()), scale_(settings.dpi / MillimetresPerInch) {
        const ChartGeometry& g = layout.Geometry();
        width_ = std::max(1, Pixel(g.paperWidth));
        height_ = std::max(1, Pixel(g.paperHeight));
        switch (space_.kind) {
        case DeviceSpace::Kind::Rgb:
        case DeviceSpace::Kind::GreyLevel:
            paper_.assign(space_.Channels(), 100.0);
            black_.assign(space_.Channels(), 0.0);
            break;
        case DeviceSpace::Kind::Cmyk:
            paper_.assign(4, 0.0);
            black_ = {0.0, 0.0, 0.0, 100.0};
            break;
        case DeviceSpace::Kind::Cmy:
            paper_.assign(3, 0.0);
            black_.assign(3, 100.0);
            break;
        case DeviceSpace::Kind::GreyInk:
            paper_ = {0.0};
            black_ = {100.0};
            break;
        }
        for (const ChartPatch& patch : layout.Patches()) {
            const ChartPoint centre = layout.Centre(patch);
            AddBox(centre.x - g.patchWidth / 2, centre.y - g.patchHeight / 2,
                   centre.x + g.patchWidth / 2, centre.y + g.patchHeight / 2, &patch.device);
        }
        // The code strip below the last strip, which tells the table which sheet this is.
        code_ = SheetCode::Patches(layout);
        for (const SheetCode::Patch& patch : code_) {
            AddBox(patch.centre.x - g.patchWidth / 2, patch.centre.y - g.patchHeight / 2,
                   patch.centre.x + g.patchWidth / 2, patch.centre.y + g.patchHeight / 2,
                   &patch.device);
        }
        for (const ChartPoint& mark : g.marks) {
            const double half = g.markSize / 2;
            const double line = g.markLine / 2;
            AddBox(mark.x - half, mark.y - line, mark.x + half, mark.y + line, &black_);
            AddBox(mark.x - line, mark.y - half, mark.x + line, mark.y + half, &black_);
        }
        // Strip letters right-aligned before each strip, as tall as fits.
        const double letterHeight =
            std::min(ChartStyle::LetterHeight, g.patchHeight * ChartStyle::LetterShare);
        const ChartPoint first = layout.Centre(0, 0);
        for (int strip = 0; strip < layout.Strips(); ++strip) {
            const std::string name = ChartLayout::StripName(strip);
            const double pixel = letterHeight / PixelFont::Height;
            const double right = first.x - g.patchWidth / 2 - ChartStyle::LetterGap;
            const double left = right - PixelFont::TextWidth(name) * pixel;
            if (left > 0.5) {
                AddText(name, left, layout.Centre(strip, 0).y - letterHeight / 2, pixel);
            }
        }
        const double labelHeight = ChartStyle::LabelHeight;
        const double labelTop = first.y - g.patchHeight / 2 - ChartStyle::LabelGap - labelHeight;
        if (labelTop > 0.5 && !settings.label.empty()) {
            // The whole label on the paper: smaller where it is long, down to one pixel of
            // the picture per pixel of the font, and cut only below that.
            const double labelLeft = first.x - g.patchWidth / 2;
            const double room = g.paperWidth - ChartStyle::LabelRightMargin - labelLeft;
            std::string label = settings.label;
            const double smallest = 1.0 / scale_;
            const double pixel = std::max(smallest, std::min(labelHeight / PixelFont::Height,
                                                             room / PixelFont::TextWidth(label)));
            while (label.size() > 1 && PixelFont::TextWidth(label) * pixel > room) {
                label.pop_back();
            }
            AddText(label, labelLeft, labelTop + labelHeight - PixelFont::Height * pixel, pixel);
        }
        std::stable_sort(areas_.begin(), areas_.end(),
                         [](const Area& a, const Area& b) { return a.y0 < b.y0; });
    }

    int Width() const { return width_; }
    int Height() const { return height_; }
    std::size_t Channels() const { return space_.Channels(); }

    /// Row `y`, channel after channel of each pixel, as device values (0 to 100).
    void Row(int y, std::vector<double>& row) const {
        const std::size_t channels = Channels();
        row.resize(static_cast<std::size_t>(width_) * channels);
        for (int x = 0; x < width_; ++x) {
            std::copy(paper_.begin(), paper_.end(), row.begin() + x * channels);
        }
        for (const Area& area : areas_) {
            if (area.y0 > y) {
                break;
            }
            if (y >= area.y1) {
                continue;
            }
            for (int x = std::max(area.x0, 0); x < std::min(area.x1, width_); ++x) {
                std::copy(area.colour->begin(), area.colour->end(), row.begin() + x * channels);
            }
        }
    }

private:
    int Pixel(double millimetres) const {
        return static_cast<int>(std::lround(millimetres * scale_));
    }
    void AddBox(double x0, double y0, double x1, double y1, const std::vector<double>* colour) {
        Area area{Pixel(x0), Pixel(y0), Pixel(x1), Pixel(y1), colour};
        // Thin lines stay at least a pixel wide.
        area.x1 = std::max(area.x1, area.x0 + 1);
        area.y1 = std::max(area.y1, area.y0 + 1);
        areas_.push_back(area);
    }
    void AddText(const std::string& text, double left, double top, double pixel) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            for (int y = 0; y < PixelFont::Height; ++y) {
                for (int x = 0; x < PixelFont::Width; ++x) {
                    if (PixelFont::Pixel(text[i], x, y)) {
                        const double cellX = left + (i * PixelFont::Advance + x) * pixel;
                        const double cellY = top + y * pixel;
                        AddBox(cellX, cellY, cellX + pixel, cellY + pixel, &black_);
                    }
                }
            }
        }
    }

    DeviceSpace space_;
    double scale_;
    int width_ = 0;
    int height_ = 0;
    std::vector<double> paper_;
    std::vector<double> black_;
    std::vector<SheetCode::Patch> code_;
    std::vector<Area> areas_;
};

// A device value as a sample of `depth` bits; grey charts are written as lightness.
unsigned Sample(double value, int depth) {
    const double full = depth == 16 ? 65535.0 : 255.0;
    return static_cast<unsigned>(std::lround(std::clamp(value, 0.0, 100.0) / 100.0 * full));
}

void Pack(const std::vector<double>& row, int depth, bool invert, std::vector<png_byte>& bytes) {
    const std::size_t width = depth == 16 ? 2 : 1;
    bytes.resize(row.size() * width);
    for (std::size_t i = 0; i < row.size(); ++i) {
        const unsigned sample = Sample(invert ? 100.0 - row[i] : row[i], depth);
        if (depth == 16) {
            // Both formats as written here take 16-bit samples most significant byte first.
            bytes[2 * i] = static_cast<png_byte>(sample >> 8);
            bytes[2 * i + 1] = static_cast<png_byte>(sample & 0xff);
        } else {
            bytes[i] = static_cast<png_byte>(sample);
        }
    }
}

struct PngFailure {
    std::jmp_buf jump;
    char message[256] = "";
};

void PngError(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    std::longjmp(failure->jump, 1);
}

void PngWarning(png_structp, png_const_charp) {}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The libpng calls, between setjmp and a failure's longjmp: nothing in this frame has a
// destructor to skip (the row buffers belong to the caller).
bool WritePngRows(std::FILE* file, const Raster& raster, const ChartPicture::Settings& s, bool grey,
                  bool invert, std::vector<double>& values, std::vector<png_byte>& bytes,
                  PngFailure& failure) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, PngError, PngWarning);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(failure.jump) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(raster.Width()),
                 static_cast<png_uint_32>(raster.Height()), s.depth,
                 grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const png_uint_32 perMetre = static_cast<png_uint_32>(std::lround(s.dpi / 0.0254));
    png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (int y = 0; y < raster.Height(); ++y) {
        raster.Row(y, values);
        Pack(values, s.depth, invert, bytes);
        png_write_row(png, bytes.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

void WritePng(const std::string& path, const Raster& raster, const ChartPicture::Settings& s,
              bool grey, bool invert) {
    std::vector<double> values;
    std::vector<png_byte> bytes;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    PngFailure failure;
    const bool ok =
        file && WritePngRows(file.get(), raster, s, grey, invert, values, bytes, failure);
    const bool closed = file && std::fclose(file.release()) == 0;
    if (!ok || !closed) {
        throw ChartError(ChartError::Kind::CannotWrite,
                         "cannot write the picture '" + path + "'" +
                             (failure.message[0] ? std::string(": ") + failure.message : ""));
    }
}

std::string& TiffMessage() {
    static std::string message;
    return message;
}

void TiffError(const char*, const char* format, va_list arguments) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, arguments);
    TiffMessage() = text;
}

void WriteTiff(const std::string& path, const Raster& raster, const ChartPicture::Settings& s) {
    TiffMessage().clear();
    const TIFFErrorHandler previousError = TIFFSetErrorHandler(TiffError);
    const TIFFErrorHandler previousWarning = TIFFSetWarningHandler(nullptr);
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    bool ok = tiff != nullptr;
    if (ok) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(raster.Width()));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(raster.Height()));
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(s.depth));
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(raster.Channels()));
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
        TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(s.dpi));
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(s.dpi));
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tiff, TIFFTAG_SOFTWARE, "q5t layout");
        std::vector<double> values;
        std::vector<png_byte> bytes;
        for (int y = 0; ok && y < raster.Height(); ++y) {
            raster.Row(y, values);
            Pack(values, s.depth, false, bytes);
            if (s.depth == 16) {
                // libtiff takes samples in the machine's order.
                for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
                    const uint16_t sample = static_cast<uint16_t>(bytes[i] << 8 | bytes[i + 1]);
                    std::memcpy(&bytes[i], &sample, 2);
                }
            }
            ok = TIFFWriteScanline(tiff, bytes.data(), static_cast<uint32_t>(y), 0) == 1;
        }
        ok = ok && TIFFFlush(tiff) == 1;
        TIFFClose(tiff);
    }
    TIFFSetErrorHandler(previousError);
    TIFFSetWarningHandler(previousWarning);
    if (!ok) {
        throw ChartError(ChartError::Kind::CannotWrite,
                         "cannot write the picture '" + path + "'" +
                             (TiffMessage().empty() ? "" : ": " + TiffMessage()));
    }
}

} // namespace

std::string ChartPicture::Extension(const DeviceSpace& space) {
    return space.kind == DeviceSpace::Kind::Cmyk ? ".tif" : ".png";
}

void ChartPicture::Write(const std::string& path, const ChartLayout& layout,
                         const Settings& settings) {
    if (!(settings.dpi >= 50.0 && settings.dpi <= 2400.0) ||
        (settings.depth != 8 && settings.depth != 16)) {
        throw ChartError(ChartError::Kind::Setting,
                         "a chart picture needs 50 to 2400 dpi and 8 or 16 bits per channel");
    }
    const Raster raster(layout, settings);
    switch (layout.Space().kind) {
    case DeviceSpace::Kind::Cmyk:
        return WriteTiff(path, raster, settings);
    case DeviceSpace::Kind::Rgb:
        return WritePng(path, raster, settings, false, false);
    case DeviceSpace::Kind::Cmy:
        // As the RGB that drives the inks as its complement, which any print path takes.
        return WritePng(path, raster, settings, false, true);
    case DeviceSpace::Kind::GreyLevel:
        return WritePng(path, raster, settings, true, false);
    case DeviceSpace::Kind::GreyInk:
        return WritePng(path, raster, settings, true, true);
    }
}

} // namespace Varneth::Charts
