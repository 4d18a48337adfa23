// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Model/ChartLayout.h"
#include "Charts/Model/Colour.h"

#include <optional>
#include <string>
#include <vector>

namespace Varneth::Charts {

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
};

/// Target files as target generators write them (a CGATS file such as a .ti1): SAMPLE_ID,
/// the device fields of the target's COLOR_REP (RGB_R/G/B, CMYK_C/M/Y/K, GRAY_K or
/// GRAY_W; taken from the fields when COLOR_REP is missing) and optional expected values,
/// XYZ_X/Y/Z (relative to APPROX_WHITE_POINT where the file gives one) or LAB_L/A/B.
class TargetFile {
public:
    /// Throws ChartError (Kind::BadFile) naming the file and what the library cannot use in it.
    static Target Read(const std::string& path);
};

} // namespace Varneth::Charts
