// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Model/ChartPlacement.h"

#include <string>

namespace Varneth::Charts {

/// The placement q5t teach writes: CGATS with the sheet type "Q5T_PLACEMENT", the three
/// taught patches as sets (SAMPLE_LOC, TABLE_X, TABLE_Y, table millimetres) and, for the
/// reader's information, the layout's file name and the placement they make (ORIGIN_X/Y,
/// ROTATION in degrees, SCALE_ALONG, SCALE_ACROSS).
class PlacementFile {
public:
    static constexpr const char* SheetType = "Q5T_PLACEMENT";

    /// Throws ChartError (Kind::CannotWrite) when the file cannot be written.
    static void Write(const std::string& path, const ChartPlacement& placement,
                      const ChartLayout& layout, const std::string& layoutPath);
    /// The placement of `layout` that the file holds. Throws ChartError (Kind::BadFile)
    /// when the file cannot be read or was taught for other patches, and the placement's
    /// own failure when its points do not fit the layout.
    static ChartPlacement Read(const std::string& path, const ChartLayout& layout);
};

} // namespace Varneth::Charts
