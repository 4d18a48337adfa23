// SPDX-License-Identifier: MIT
#pragma once
#include "ChartLayout.h"

#include <string>

namespace Varneth::Tools::q5t {

/// Chart layout files: CGATS with the sheet type "Q5T_LAYOUT", the geometry as keywords
/// and one set per printed patch (SAMPLE_ID, SAMPLE_LOC, SPACER, the device fields, and
/// LAB_L/A/B where the expected colour is known), in the layout's order. The keywords are
/// documented in docs/reading-charts.md.
class LayoutFile {
public:
    static constexpr const char* SheetType = "Q5T_LAYOUT";

    /// Throws HostError (ExitHostFailure) when the file cannot be written.
    static void Write(const std::string& path, const ChartLayout& layout);
    /// Throws HostError (ExitHostFailure) naming the file and what is wrong with it.
    static ChartLayout Read(const std::string& path);
};

} // namespace Varneth::Tools::q5t
