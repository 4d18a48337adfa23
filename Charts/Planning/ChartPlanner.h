// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Files/TargetFile.h"
#include "Charts/Model/ChartLayout.h"
#include "Charts/Model/ChartStyle.h"
#include "Charts/Planning/PatchOrdering.h"
#include "Charts/Planning/ReferenceColours.h"

#include <memory>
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
        /// How the patches are spread over the sheet (by lightness, shuffled by seed 1).
        PatchOrdering::Spread spread;
        /// The colours to keep neighbours apart by, instead of the target's expected ones
        /// or the generic guess; they also become the layout's expected colours, which the
        /// strip check compares a read with. Every target patch must be in it.
        std::shared_ptr<const ReferenceColours> reference;
        /// Told now and then how many of the target's patches have been placed, for a
        /// large target's progress (none by default).
        PatchOrdering::Progress progress;
    };
    /// What the plan came to, for the user.
    struct Report {
        bool fromExpected = false;       ///< the differences came from the target's values
        bool fromReference = false;      ///< they came from Settings::reference
        double smallestDifference = 0.0; ///< between neighbours, CIEDE2000
    };

    /// Throws ChartError (Kind::Setting) when not even one patch fits on the paper,
    /// (Kind::DoesNotFit) when the patches do not, saying how many would, and
    /// (Kind::BadFile) when the reference lacks the colour of a target patch.
    static ChartLayout Plan(const Target& target, const Settings& settings, Report& report);
};

} // namespace Varneth::Charts
