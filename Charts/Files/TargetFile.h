// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Model/ChartLayout.h"
#include "Charts/Model/Colour.h"

#include <optional>
#include <string>
#include <vector>

namespace Varneth::Charts {

class It8Document;

/// One patch of a target: its id, device values and, where the target gives them, the
/// colour it is expected to print as.
struct TargetPatch {
    std::string id;
    std::vector<double> device;     ///< 0 to 100, in the device space's channel order
    std::optional<Colour> expected; ///< CIELAB (D50)
};

/// The patches a target generator asks to print, in its order.
struct Target {
    std::string path;
    DeviceSpace space;
    std::vector<TargetPatch> patches;
    /// The keywords of the target that profilers read (TargetFile::ForProfilers).
    TargetKeywords keywords;
};

/// Target files as target generators write them (a CGATS file such as a .ti1): SAMPLE_ID,
/// the device fields of the target's COLOR_REP (RGB_R/G/B, CMYK_C/M/Y/K, CMY_C/M/Y, GRAY_K or
/// GRAY_W; taken from the fields when COLOR_REP is missing) and optional expected values,
/// XYZ_X/Y/Z (relative to APPROX_WHITE_POINT where the file gives one) or LAB_L/A/B.
class TargetFile {
public:
    /// Throws ChartError (Kind::BadFile) naming the file and what the library cannot use in it.
    static Target Read(const std::string& path);

    /// Whether a target's keyword is one that profilers read from a measurement file and
    /// that the layout and the measurement file carry as the target gives it:
    /// APPROX_WHITE_POINT, and every name ending in _INK_LIMIT (TOTAL_INK_LIMIT), _PATCHES
    /// (WHITE_COLOR_PATCHES, BLACK_COLOR_PATCHES, ...) or _STEPS (SINGLE_DIM_STEPS, ...)
    /// but the layout's own STRIP_PATCHES.
    static bool ForProfilers(const std::string& keyword);
    /// The keywords of `document` that are ForProfilers, with their values, in its order.
    static TargetKeywords KeywordsForProfilers(const It8Document& document);
};

} // namespace Varneth::Charts
