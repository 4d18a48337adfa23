// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Model/ChartLayout.h"
#include "Charts/Model/ChartSheets.h"

#include <string>

namespace Varneth::Charts {

/// Chart layout files: CGATS with the sheet type "Q5T_LAYOUT", the geometry as keywords
/// and one set per printed patch (SAMPLE_ID, SAMPLE_LOC, SPACER, the device fields, and
/// LAB_L/A/B where the expected colour is known). A chart of one sheet has its patches in
/// the layout's order. A chart of several sheets says how many in SHEETS, gives each
/// sheet's strips, last patch and marks as SHEET_k_... keywords and each patch's sheet in
/// a SHEET field, and lists the target's patches in the target's order, then each sheet's
/// spacers. The keywords are documented in docs/reading-charts.md.
class LayoutFile {
public:
    static constexpr const char* SheetType = "Q5T_LAYOUT";

    /// A chart of one sheet. Throws ChartError (Kind::CannotWrite) when the file cannot be
    /// written, and (Kind::Geometry) for one sheet of several, which is written with its
    /// chart.
    static void Write(const std::string& path, const ChartLayout& layout);
    /// A chart of any number of sheets; one of one sheet is written as the other Write
    /// writes it. Throws ChartError (Kind::CannotWrite) when the file cannot be written.
    static void Write(const std::string& path, const ChartSheets& chart);
    /// A layout file of one sheet. Throws ChartError (Kind::BadFile) naming the file and
    /// what is wrong with it, and for a chart of several sheets, saying how many.
    static ChartLayout Read(const std::string& path);
    /// A layout file of one sheet or several. Throws ChartError (Kind::BadFile) naming the
    /// file and what is wrong with it.
    static ChartSheets ReadSheets(const std::string& path);
};

} // namespace Varneth::Charts
