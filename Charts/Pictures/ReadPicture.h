// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Files/MeasurementFile.h"
#include "Charts/Model/ChartLayout.h"
#include "Charts/Pictures/RgbCanvas.h"
#include "Charts/Reading/StripCheck.h"

#include <string>
#include <vector>

namespace Varneth::Charts {

/// The picture of what a read of a chart holds, for the user to look at (sRGB PNG): the
/// sheet as laid out on a grey ground, its corner marks and strip letters, and every patch
/// in its measured colour; where the patch has an expected colour (the layout's or the
/// reference's), the patch is split along its diagonal, measured colour top left, expected
/// colour bottom right, and outlined (black outside, white inside) when the two differ by
/// more than the strip check's limit. Patches not measured are hatched, spacers grey, and
/// the letter of a strip that had to be read again sits on an orange box, of a strip read by
/// geometry (the instrument's recognition miscounted it) on a blue one. A legend below the
/// sheet says so, with the counts.
///
/// The chart point (x, y) mm is the pixel (Border + round(x * Scale), Border + round(y *
/// Scale)); a patch covers the pixels from its left/top edge's to its right/bottom edge's.
class ReadPicture {
public:
    static constexpr int Border = 16; ///< grey ground around the sheet, pixels
    static constexpr RgbCanvas::Rgb Ground = {128, 128, 128};
    static constexpr RgbCanvas::Rgb Paper = {255, 255, 255};
    static constexpr RgbCanvas::Rgb Ink = {0, 0, 0};
    static constexpr RgbCanvas::Rgb HatchDark = {160, 160, 160};
    static constexpr RgbCanvas::Rgb HatchLight = {232, 232, 232};
    static constexpr RgbCanvas::Rgb Spacer = {200, 200, 200};
    static constexpr RgbCanvas::Rgb ReadAgain = {255, 160, 0};
    static constexpr RgbCanvas::Rgb ByGeometry = {0, 170, 230};

    /// What is drawn: the measured patches by SAMPLE_ID, the expected colours and limit of
    /// `check`, which strips had to be read again and which were read by geometry (one
    /// entry per strip, or empty).
    struct Read {
        const ChartLayout& layout;
        const ChartMeasurements& measured;
        const StripCheck& check;
        std::vector<bool> readAgain;
        std::vector<bool> byGeometry = {};
    };

    /// Pixels per mm of the layout's sheet (ChartStyle::ReadPictureScale, or fewer on a
    /// large sheet).
    static double Scale(const ChartLayout& layout);
    /// The picture beside a measurement file: its name without the extension, then
    /// ".read.png" ("out/chart.ti3" -> "out/chart.read.png").
    static std::string PathFor(const std::string& measurementFile);

    static RgbCanvas Draw(const Read& read);
    /// Draws the picture and writes it whole (ReplaceFile) at PathFor(measurementFile).
    /// Throws ChartError (Kind::CannotWrite) when it cannot be written.
    static void WriteBeside(const std::string& measurementFile, const Read& read);
};

} // namespace Varneth::Charts
