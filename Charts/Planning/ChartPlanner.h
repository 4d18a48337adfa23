// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Files/TargetFile.h"
#include "Charts/Model/ChartLayout.h"
#include "Charts/Model/ChartSheets.h"
#include "Charts/Model/ChartStyle.h"
#include "Charts/Planning/PatchOrdering.h"

#include <string>

namespace Varneth::Charts {

/// A sheet of paper, width along the strips and height across them, in millimetres.
struct PaperSize {
    std::string name;
    double width = 0.0;
    double height = 0.0;

    /// A paper of ChartStyle::Papers by its name in any case ("A5", "a4", "Letter", ...;
    /// laid with the long side along the strips, which needs the fewest scans, and named as
    /// the table names it), or "WxH" in millimetres as given. Throws ChartError
    /// (Kind::Setting) for anything else.
    static PaperSize Parse(const std::string& text);
};

/// Lays a target out on a sheet, or over several: the patches in an order in which
/// neighbours differ clearly (PatchOrdering), spacers where no order gets there, strips as
/// long as the sheet allows, the corner marks and room for the strip letters and the label
/// (ChartStyle). A target laid over several sheets is dealt out evenly, each sheet holding
/// as many of its patches as the others or one fewer, of every lightness, and ordered on
/// its own.
class ChartPlanner {
public:
    struct Settings {
        PaperSize paper = PaperSize::Parse(ChartStyle::DefaultPaper);
        double patchWidth = ChartStyle::DefaultPatch;  ///< along a strip
        double patchHeight = ChartStyle::DefaultPatch; ///< across the strips
        /// CIEDE2000 between neighbours
        double minimumDifference = ChartStyle::DefaultDifference;
        /// For PlanSheets: the most sheets to lay the target over (as few as hold it), 0
        /// for as many as it takes; 1 keeps it to one sheet, as Plan does.
        int sheets = 0;
        /// Told now and then how many of the target's patches have been placed, for a
        /// large target's progress (none by default).
        PatchOrdering::Progress progress;
    };
    /// What the plan came to, for the user.
    struct Report {
        bool fromExpected = false;       ///< the differences came from the target's values
        double smallestDifference = 0.0; ///< between neighbours, CIEDE2000
    };

    /// Throws ChartError (Kind::Setting) when not even one patch fits on the paper, and
    /// (Kind::DoesNotFit) when the patches do not, saying how many would.
    static ChartLayout Plan(const Target& target, const Settings& settings, Report& report);
    /// Lays the target over as few sheets of the paper as hold it, at most `settings.sheets`;
    /// a target that fits one sheet is laid out as Plan lays it. The report's smallest
    /// difference is the smallest of every sheet. Throws ChartError (Kind::Setting) for a
    /// sheet count out of 0 to ChartStyle::MostSheets or when not even one patch fits on the
    /// paper, and (Kind::DoesNotFit) when the patches do not fit on the sheets allowed.
    static ChartSheets PlanSheets(const Target& target, const Settings& settings, Report& report);
};

} // namespace Varneth::Charts
