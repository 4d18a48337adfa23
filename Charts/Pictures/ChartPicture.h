// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Model/ChartLayout.h"
#include "Charts/Model/ChartStyle.h"

#include <string>

namespace Varneth::Charts {

/// The printable picture of a chart: the paper at a resolution, every patch in its
/// device values as they are (no colour conversion, so the printer's own path prints
/// them), the three corner marks and the strip letters in black, a label above the
/// first strip and, where the layout has one, the code strip below the last (SheetCode).
/// RGB and grey charts are PNG files (8 or 16 bits, grey for grey charts); CMY charts are
/// RGB PNG files of the complement (R = 100 - C, ...: the RGB that a printer driven by RGB
/// prints with those inks); CMYK charts are TIFF files with the separated (CMYK)
/// photometric. All carry the resolution, so that they print at their size.
class ChartPicture {
public:
    struct Settings {
        double dpi = ChartStyle::DefaultDpi;
        int depth = 8; ///< bits per channel: 8 or 16
        std::string label;
    };

    /// ".png" or ".tif", by the chart's device space.
    static std::string Extension(const DeviceSpace& space);
    /// Throws ChartError (Kind::CannotWrite) when the file cannot be written.
    static void Write(const std::string& path, const ChartLayout& layout, const Settings& settings);
};

} // namespace Varneth::Charts
