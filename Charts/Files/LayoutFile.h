// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Model/ChartLayout.h"

#include <string>

namespace Varneth::Charts {

/// Chart layout files: CGATS with the sheet type "Q5T_LAYOUT", the geometry as keywords
/// and one set per printed patch (SAMPLE_ID, SAMPLE_LOC, SPACER, the device fields, and
/// LAB_L/A/B where the expected colour is known), in the layout's order. The keywords are
/// documented in docs/reading-charts.md.
class LayoutFile {
public:
    static constexpr const char* SheetType = "Q5T_LAYOUT";
    /// The keywords that say how the patches were ordered (ChartLayout::OrderKeywords),
    /// written as the layout has them and read back where the file has them.
    static constexpr const char* OrderKeywords[4] = {"ORDER_METHOD", "ORDER_SEED", "ORDER_MIN_DE",
                                                     "ORDER_COLOURS"};

    /// Throws ChartError (Kind::CannotWrite) when the file cannot be written.
    static void Write(const std::string& path, const ChartLayout& layout);
    /// Throws ChartError (Kind::BadFile) naming the file and what is wrong with it.
    static ChartLayout Read(const std::string& path);
};

} // namespace Varneth::Charts
