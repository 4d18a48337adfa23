// SPDX-License-Identifier: MIT
// The picture of a read: where it is written, and what it draws where.
#include "Charts/Pictures/ReadPicture.h"
#include "ChartFixtures.h"
#include "Charts/Model/ChartStyle.h"
#include "Charts/Pictures/SrgbConverter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <set>

using namespace Varneth::Charts;

namespace {

struct Pixels {
    int x0, y0, x1, y1;
};

Pixels PatchPixels(const ChartLayout& layout, const ChartPatch& patch) {
    const double scale = ReadPicture::Scale(layout);
    const auto at = [&](double mm) {
        return ReadPicture::Border + static_cast<int>(std::lround(mm * scale));
    };
    const ChartGeometry& g = layout.Geometry();
    const ChartPoint c = layout.Centre(patch);
    return {at(c.x - g.patchWidth / 2), at(c.y - g.patchHeight / 2), at(c.x + g.patchWidth / 2),
            at(c.y + g.patchHeight / 2)};
}

std::set<RgbCanvas::Rgb> Colours(const RgbCanvas& canvas, const Pixels& p) {
    std::set<RgbCanvas::Rgb> seen;
    for (int y = p.y0; y < p.y1; ++y) {
        for (int x = p.x0; x < p.x1; ++x) {
            seen.insert(canvas.At(x, y));
        }
    }
    return seen;
}

} // namespace

TEST(ReadPictureTest, LiesBesideTheMeasurementFileAndIsNeverIt) {
    const struct {
        const char* measurementFile;
        const char* picture;
    } cases[] = {
        {"out/chart.ti3", "out/chart.read.png"},
        {"chart", "chart.read.png"},
        {"a.b/chart", "a.b/chart.read.png"},
        {"chart.read.png", "chart.read.read.png"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadPicture::PathFor(c.measurementFile), c.picture) << c.measurementFile;
    }
}

TEST(ReadPictureTest, WithoutExpectedColoursEachPatchIsItsMeasuredColourWhole) {
    const ChartLayout layout = SmallLayout(false);
    const StripCheck check({}, StripCheck::DefaultLimit);
    // Strip A measured, B and C not.
    ChartMeasurements measured;
    for (const ChartPatch* patch : layout.Strip(0)) {
        if (!patch->spacer) {
            measured[patch->id].lab = {20.0 + 10.0 * patch->index, 30.0, -20.0};
        }
    }
    const RgbCanvas canvas = ReadPicture::Draw({layout, measured, check, {}});
    const SrgbConverter srgb;
    for (const ChartPatch& patch : layout.Patches()) {
        SCOPED_TRACE(patch.Location());
        const std::set<RgbCanvas::Rgb> seen = Colours(canvas, PatchPixels(layout, patch));
        if (patch.spacer) {
            EXPECT_EQ(seen, std::set<RgbCanvas::Rgb>{ReadPicture::Spacer});
        } else if (patch.strip == 0) {
            EXPECT_EQ(seen, std::set<RgbCanvas::Rgb>{srgb.ToSrgb(measured.at(patch.id).lab)});
        } else {
            EXPECT_EQ(seen,
                      (std::set<RgbCanvas::Rgb>{ReadPicture::HatchDark, ReadPicture::HatchLight}));
        }
    }
}

TEST(ReadPictureTest, ALargeSheetIsDrawnAtFewerPixelsPerMillimetre) {
    const ChartLayout small = SmallLayout();
    ChartGeometry g = small.Geometry();
    g.paperWidth = 2000.0;
    const ChartLayout large(small.Space(), g, small.Patches());
    EXPECT_DOUBLE_EQ(ReadPicture::Scale(small), ChartStyle::ReadPictureScale);
    EXPECT_DOUBLE_EQ(ReadPicture::Scale(large), ChartStyle::ReadPictureLargest / 2000.0);
    const ChartMeasurements none;
    const StripCheck check(StripCheck::FromLayout(large), StripCheck::DefaultLimit);
    const RgbCanvas canvas = ReadPicture::Draw({large, none, check, {}});
    EXPECT_EQ(canvas.Width(), ChartStyle::ReadPictureLargest + 2 * ReadPicture::Border);
    // Nothing measured: every patch hatched, at the smaller scale too.
    const ChartPatch& first = large.At(1, 0); // A1 is the spacer
    EXPECT_EQ(Colours(canvas, PatchPixels(large, first)),
              (std::set<RgbCanvas::Rgb>{ReadPicture::HatchDark, ReadPicture::HatchLight}));
}
