// SPDX-License-Identifier: MIT
#include "Charts/Pictures/ReadPicture.h"

#include "Charts/Files/ReplaceFile.h"
#include "Charts/Model/ChartStyle.h"
#include "Charts/Model/Colour.h"
#include "Charts/Model/NumberText.h"
#include "Charts/Pictures/PixelFont.h"
#include "Charts/Pictures/SrgbConverter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

namespace Varneth::Charts {

namespace {

using Rgb = RgbCanvas::Rgb;

// Chart millimetres to picture pixels.
class Frame {
public:
    explicit Frame(double scale) : scale_(scale) {}
    int operator()(double millimetres) const {
        return ReadPicture::Border + static_cast<int>(std::lround(millimetres * scale_));
    }
    double Scale() const { return scale_; }

private:
    double scale_;
};

struct Box {
    int x0, y0, x1, y1;
};

Box PatchBox(const ChartLayout& layout, const ChartPatch& patch, const Frame& at) {
    const ChartGeometry& g = layout.Geometry();
    const ChartPoint centre = layout.Centre(patch);
    return {at(centre.x - g.patchWidth / 2), at(centre.y - g.patchHeight / 2),
            at(centre.x + g.patchWidth / 2), at(centre.y + g.patchHeight / 2)};
}

void Hatch(RgbCanvas& canvas, const Box& box) {
    for (int y = box.y0; y < box.y1; ++y) {
        for (int x = box.x0; x < box.x1; ++x) {
            canvas.Set(x, y,
                       (x + y) / 4 % 2 == 0 ? ReadPicture::HatchDark : ReadPicture::HatchLight);
        }
    }
}

// Top left of the diagonal from the bottom-left corner to the top-right one: `first`; the
// rest `second`.
void Split(RgbCanvas& canvas, const Box& box, Rgb first, Rgb second) {
    const double w = box.x1 - box.x0;
    const double h = box.y1 - box.y0;
    for (int y = box.y0; y < box.y1; ++y) {
        for (int x = box.x0; x < box.x1; ++x) {
            const bool above = (x - box.x0 + 0.5) * h + (y - box.y0 + 0.5) * w < w * h;
            canvas.Set(x, y, above ? first : second);
        }
    }
}

// A ring inside the box's edge: black outside, white inside, so that it shows on any colour.
void Outline(RgbCanvas& canvas, const Box& box) {
    const int t = ChartStyle::ReadPictureOutline;
    const auto ring = [&](int inset, int width, Rgb colour) {
        const Box r{box.x0 + inset, box.y0 + inset, box.x1 - inset, box.y1 - inset};
        canvas.Fill(r.x0, r.y0, r.x1, r.y0 + width, colour);
        canvas.Fill(r.x0, r.y1 - width, r.x1, r.y1, colour);
        canvas.Fill(r.x0, r.y0, r.x0 + width, r.y1, colour);
        canvas.Fill(r.x1 - width, r.y0, r.x1, r.y1, colour);
    };
    ring(0, t - 1, ReadPicture::Ink);
    ring(t - 1, 1, ReadPicture::Paper);
}

// What the legend counts while the patches are drawn.
struct Counts {
    std::size_t measured = 0;
    std::size_t targetPatches = 0;
    std::size_t beyond = 0;
    bool expectations = false;
    bool spacers = false;
};

void DrawPatches(RgbCanvas& canvas, const ReadPicture::Read& read, const Frame& at,
                 Counts& counts) {
    const SrgbConverter srgb;
    const std::map<std::string, Colour>& expected = read.check.Expected();
    for (const ChartPatch& patch : read.layout.Patches()) {
        const Box box = PatchBox(read.layout, patch, at);
        if (patch.spacer) {
            counts.spacers = true;
            canvas.Fill(box.x0, box.y0, box.x1, box.y1, ReadPicture::Spacer);
            continue;
        }
        ++counts.targetPatches;
        const auto measured = read.measured.find(patch.id);
        const auto wanted = expected.find(patch.id);
        counts.expectations = counts.expectations || wanted != expected.end();
        if (measured == read.measured.end()) {
            Hatch(canvas, box);
            continue;
        }
        ++counts.measured;
        const Rgb colour = srgb.ToSrgb(measured->second.lab);
        if (wanted == expected.end()) {
            canvas.Fill(box.x0, box.y0, box.x1, box.y1, colour);
            continue;
        }
        Split(canvas, box, colour, srgb.ToSrgb(wanted->second));
        if (DeltaE00(measured->second.lab, wanted->second) > read.check.Limit()) {
            ++counts.beyond;
            Outline(canvas, box);
        }
    }
}

void DrawMarksAndLetters(RgbCanvas& canvas, const ReadPicture::Read& read, const Frame& at) {
    const ChartLayout& layout = read.layout;
    const ChartGeometry& g = layout.Geometry();
    for (const ChartPoint& mark : g.marks) {
        const double half = g.markSize / 2;
        const double line = g.markLine / 2;
        const int x0 = at(mark.x - line);
        const int y0 = at(mark.y - line);
        canvas.Fill(at(mark.x - half), y0, at(mark.x + half), std::max(at(mark.y + line), y0 + 1),
                    ReadPicture::Ink);
        canvas.Fill(x0, at(mark.y - half), std::max(at(mark.x + line), x0 + 1), at(mark.y + half),
                    ReadPicture::Ink);
    }
    // The strip letters as the printed chart has them, right-aligned before each strip.
    const double letterHeight =
        std::min(ChartStyle::LetterHeight, g.patchHeight * ChartStyle::LetterShare);
    const int pixel = std::max(1, static_cast<int>(letterHeight * at.Scale() / PixelFont::Height));
    const double firstLeft = layout.Centre(0, 0).x - g.patchWidth / 2;
    const int right = at(firstLeft - ChartStyle::LetterGap);
    for (int strip = 0; strip < layout.Strips(); ++strip) {
        const double y = layout.Centre(strip, 0).y;
        const bool again = strip < static_cast<int>(read.readAgain.size()) && read.readAgain[strip];
        const bool geometry =
            strip < static_cast<int>(read.byGeometry.size()) && read.byGeometry[strip];
        if (again || geometry) {
            canvas.Fill(at(firstLeft - ChartStyle::LetterGap - ChartStyle::LetterRoom),
                        at(y - g.patchHeight / 2), at(firstLeft - ChartStyle::LetterGap / 2),
                        at(y + g.patchHeight / 2),
                        geometry ? ReadPicture::ByGeometry : ReadPicture::ReadAgain);
        }
        const std::string name = ChartLayout::StripName(strip);
        canvas.Text(name, right - PixelFont::TextWidth(name) * pixel,
                    at(y) - PixelFont::Height * pixel / 2, pixel, ReadPicture::Ink);
    }
}

// One legend line: a swatch drawn by `swatch` and a text beside it.
struct LegendLine {
    std::string text;
    void (*swatch)(RgbCanvas&, const Box&);
};

constexpr int SwatchSide = 24;
constexpr int LineHeight = SwatchSide + 8;
constexpr int TextGap = 10;

int LegendWidth(const std::vector<LegendLine>& lines) {
    int widest = 0;
    for (const LegendLine& line : lines) {
        widest = std::max(widest, PixelFont::TextWidth(line.text));
    }
    return SwatchSide + TextGap + widest * ChartStyle::ReadPictureLegendText;
}

std::vector<LegendLine> Legend(const ReadPicture::Read& read, const Counts& counts) {
    std::vector<LegendLine> lines;
    if (counts.expectations) {
        lines.push_back({"top left: measured, bottom right: expected colour (sRGB)",
                         [](RgbCanvas& c, const Box& b) {
                             Split(c, b, Rgb{70, 110, 170}, Rgb{200, 150, 90});
                         }});
        lines.push_back({"outlined: dE00 above " + FormatFixed(read.check.Limit(), 1) +
                             " from the expected colour (" +
                             CountOf(counts.beyond, "patch", "patches") + ")",
                         [](RgbCanvas& c, const Box& b) {
                             c.Fill(b.x0, b.y0, b.x1, b.y1, Rgb{70, 110, 170});
                             Outline(c, b);
                         }});
    } else {
        lines.push_back(
            {"measured colour (sRGB); no expected colours", [](RgbCanvas& c, const Box& b) {
                 c.Fill(b.x0, b.y0, b.x1, b.y1, Rgb{70, 110, 170});
             }});
    }
    const std::vector<bool> complete = MeasurementFile::CompleteStrips(read.layout, read.measured);
    std::vector<bool> missing(complete.size());
    std::transform(complete.begin(), complete.end(), missing.begin(), [](bool c) { return !c; });
    const auto unread = static_cast<std::size_t>(std::count(missing.begin(), missing.end(), true));
    lines.push_back(
        {"hatched: not read" + (unread > 0 ? std::string(unread == 1 ? " (strip " : " (strips ") +
                                                 ChartLayout::StripNames(missing) + ")"
                                           : std::string(" (none)")),
         [](RgbCanvas& c, const Box& b) { Hatch(c, b); }});
    // The strips whose letter is orange: read again, but not by geometry (blue).
    std::vector<bool> orange = read.readAgain;
    for (std::size_t strip = 0; strip < orange.size() && strip < read.byGeometry.size(); ++strip) {
        orange[strip] = orange[strip] && !read.byGeometry[strip];
    }
    const bool again = std::find(orange.begin(), orange.end(), true) != orange.end();
    lines.push_back(
        {"orange letter: strip read again" +
             (again ? " (" + ChartLayout::StripNames(orange) + ")" : std::string(" (none)")),
         [](RgbCanvas& c, const Box& b) {
             c.Fill(b.x0, b.y0, b.x1, b.y1, ReadPicture::ReadAgain);
         }});
    if (std::find(read.byGeometry.begin(), read.byGeometry.end(), true) != read.byGeometry.end()) {
        lines.push_back({"blue letter: strip read by geometry, the recognition miscounting (" +
                             ChartLayout::StripNames(read.byGeometry) + ")",
                         [](RgbCanvas& c, const Box& b) {
                             c.Fill(b.x0, b.y0, b.x1, b.y1, ReadPicture::ByGeometry);
                         }});
    }
    if (counts.spacers) {
        lines.push_back({"grey: spacer, never measured", [](RgbCanvas& c, const Box& b) {
                             c.Fill(b.x0, b.y0, b.x1, b.y1, ReadPicture::Spacer);
                         }});
    }
    const int done = static_cast<int>(std::count(complete.begin(), complete.end(), true));
    lines.push_back(
        {std::to_string(counts.measured) + " of " +
             CountOf(counts.targetPatches, "patch", "patches") + " measured, " +
             std::to_string(done) + " of " +
             CountOf(static_cast<std::size_t>(read.layout.Strips()), "strip", "strips") + " whole" +
             (read.layout.SheetCount() > 1
                  ? " of sheet " + std::to_string(read.layout.SheetNumber()) + " of " +
                        std::to_string(read.layout.SheetCount())
                  : std::string()),
         nullptr});
    return lines;
}

} // namespace

double ReadPicture::Scale(const ChartLayout& layout) {
    const ChartGeometry& g = layout.Geometry();
    const double longer = std::max(g.paperWidth, g.paperHeight);
    return std::min(ChartStyle::ReadPictureScale, ChartStyle::ReadPictureLargest / longer);
}

std::string ReadPicture::PathFor(const std::string& measurementFile) {
    return std::filesystem::path(measurementFile).replace_extension(".read.png").string();
}

RgbCanvas ReadPicture::Draw(const Read& read) {
    const Frame at(Scale(read.layout));
    const ChartGeometry& g = read.layout.Geometry();
    const int sheetRight = at(g.paperWidth);
    const int sheetBottom = at(g.paperHeight);
    // The legend's texts depend on the counts, its place on the sheet's size: the patches
    // are counted first on a picture of the sheet alone.
    Counts counts;
    RgbCanvas sheet(sheetRight + Border, sheetBottom, Ground);
    sheet.Fill(Border, Border, sheetRight, sheetBottom, Paper);
    DrawPatches(sheet, read, at, counts);
    DrawMarksAndLetters(sheet, read, at);

    const std::vector<LegendLine> lines = Legend(read, counts);
    const int width = std::max(sheetRight, Border + LegendWidth(lines)) + Border;
    const int height = sheetBottom + Border + static_cast<int>(lines.size()) * LineHeight + Border;
    RgbCanvas canvas(width, height, Ground);
    for (int y = 0; y < sheet.Height(); ++y) {
        for (int x = 0; x < sheet.Width(); ++x) {
            canvas.Set(x, y, sheet.At(x, y));
        }
    }
    int top = sheetBottom + Border;
    const int textPixel = ChartStyle::ReadPictureLegendText;
    for (const LegendLine& line : lines) {
        int left = Border;
        if (line.swatch != nullptr) {
            const Box box{left, top, left + SwatchSide, top + SwatchSide};
            line.swatch(canvas, box);
            left += SwatchSide + TextGap;
        }
        // In capitals: the font's small x is a multiplication sign.
        std::string text = line.text;
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        canvas.Text(text, left, top + (SwatchSide - PixelFont::Height * textPixel) / 2, textPixel,
                    Ink);
        top += LineHeight;
    }
    return canvas;
}

void ReadPicture::WriteBeside(const std::string& measurementFile, const Read& read) {
    ReplaceFile(PathFor(measurementFile), Draw(read).EncodePng());
}

} // namespace Varneth::Charts
