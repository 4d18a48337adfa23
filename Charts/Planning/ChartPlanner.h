// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Files/TargetFile.h"
#include "Charts/Model/ChartLayout.h"
#include "Charts/Model/ChartStyle.h"

#include <string>

namespace Varneth::Charts {

/// A sheet of paper, width along the strips and height across them, in millimetres.
struct PaperSize {
    std::string name;
    double width = 0.0;
    double height = 0.0;

    /// "A5", "A4", "A3", "letter", "legal", "tabloid" (laid with the long side along the
    /// strips, which needs the fewest scans), or "WxH" in millimetres as given. Throws
    /// ChartError (Kind::Setting) for anything else.
    static PaperSize Parse(const std::string& text);
};

/// Lays a target out on a sheet: the patches in an order in which neighbours differ
/// clearly (PatchOrdering), spacers where no order gets there, strips as long as the sheet
/// allows, the corner marks and room for the strip letters and the label (ChartStyle).
class ChartPlanner {
public:
    struct Settings {
        PaperSize paper = PaperSize::Parse(ChartStyle::DefaultPaper);
        double patchWidth = ChartStyle::DefaultPatch;  ///< along a strip
        double patchHeight = ChartStyle::DefaultPatch; ///< across the strips
        /// CIEDE2000 between neighbours
        double minimumDifference = ChartStyle::DefaultDifference;
    };
    /// What the plan came to, for the user.
    struct Report {
        bool fromExpected = false;       ///< the differences came from the target's values
        double smallestDifference = 0.0; ///< between neighbours, CIEDE2000
    };

    /// Throws ChartError (Kind::Setting) when not even one patch fits on the paper, and
    /// (Kind::DoesNotFit) when the patches do not, saying how many would.
    static ChartLayout Plan(const Target& target, const Settings& settings, Report& report);
};

} // namespace Varneth::Charts
