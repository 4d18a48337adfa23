// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Files/TargetFile.h"
#include "Charts/Model/ChartLayout.h"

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
/// allows, the corner marks and room for the strip letters and the label.
class ChartPlanner {
public:
    struct Settings {
        PaperSize paper = PaperSize::Parse("A4");
        double patchWidth = 10.0;        ///< along a strip
        double patchHeight = 10.0;       ///< across the strips
        double minimumDifference = 15.0; ///< CIEDE2000 between neighbours
    };
    /// What the plan came to, for the user.
    struct Report {
        bool fromExpected = false;       ///< the differences came from the target's values
        double smallestDifference = 0.0; ///< between neighbours, CIEDE2000
    };

    /// Margin from every edge of the paper, mm.
    static constexpr double Margin = 8.0;
    /// The corner marks: crosses this long and this thick, mm.
    static constexpr double MarkSize = 6.0;
    static constexpr double MarkLine = 0.6;
    /// Paper white between two strips, mm.
    static constexpr double StripGap = 2.0;

    /// Throws ChartError (Kind::Setting) when not even one patch fits on the paper, and
    /// (Kind::DoesNotFit) when the patches do not, saying how many would.
    static ChartLayout Plan(const Target& target, const Settings& settings, Report& report);
};

} // namespace Varneth::Charts
