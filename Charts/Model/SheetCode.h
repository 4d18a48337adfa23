// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Model/ChartLayout.h"
#include "Charts/Model/ScanLine.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Varneth::Charts {

/// The code strip a sheet carries so that the table can tell which sheet lies on it and
/// whether it lies where it was taught: one short row of patches below the last strip, as
/// large as the chart's and starting below its first patch, in colours any printer
/// separates: the paper white, black and the primaries of the device space (cyan, magenta
/// and yellow as printed for RGB and CMYK; for grey, black and two grey levels). The row
/// starts with black, ends with a symbol that is neither the paper nor its neighbour, and no
/// two neighbours are alike, so that one scan recognises every patch of it. Between start and
/// end it gives, digit by digit (each digit one of the symbols other than its left
/// neighbour), the sheet's number, the chart's check and a check of both.
///
/// Where the code strip lies follows from the geometry (SheetCode::Row): a layout says only
/// whether it has one (ChartLayout::HasCodeStrip).
class SheetCode {
public:
    /// Payload bits: the sheet's number (from 1, modulo 64), the chart's check, the check of
    /// both.
    static constexpr int SheetBits = 6;
    static constexpr int CheckBits = 16;
    static constexpr int SumBits = 6;

    /// The symbols' device values in `space`: index 0 the paper white, 1 black, then the
    /// primaries (or grey levels).
    static std::vector<std::vector<double>> Symbols(const DeviceSpace& space);
    /// The code strip's patches in `space`.
    static int Length(const DeviceSpace& space);
    /// Whether a code strip fits below `strips` strips of `geometry` on its paper: as many
    /// patches along as the strips hold, and the row no closer to the paper's bottom edge
    /// than ChartStyle::CodeMargin.
    static bool Fits(const ChartGeometry& geometry, int strips, const DeviceSpace& space);

    /// The check of what makes a layout: the target's name, the device space, the geometry
    /// and every patch's id, place and device values (as a layout file writes them), folded
    /// to CheckBits bits. The sheet's number is not in it.
    static std::uint32_t LayoutCheck(const ChartLayout& layout);
    /// The check of a chart of several sheets: of every sheet's LayoutCheck in turn; a
    /// sheets model gives it to each sheet (SheetPlace::chartCheck).
    static std::uint32_t ChartCheck(const std::vector<const ChartLayout*>& sheets);
    /// The check a layout's code strip gives: its sheet's chartCheck where one was given,
    /// else its own LayoutCheck.
    static std::uint32_t CheckOf(const ChartLayout& layout);

    /// The symbols (indices into Symbols) of the code of sheet `sheet` with check `check`.
    static std::vector<int> Encode(const DeviceSpace& space, int sheet, std::uint32_t check);
    /// What a code strip read as `symbols` says: nothing when it is no code (a wrong length,
    /// start or end, two alike neighbours, an unknown symbol (-1) or a failed check).
    struct Content {
        int sheet = 0; ///< from 1, modulo 64
        std::uint32_t check = 0;
    };
    static std::optional<Content> Decode(const DeviceSpace& space, const std::vector<int>& symbols);

    /// One printed patch of the code strip: its centre on the sheet and its device values.
    struct Patch {
        ChartPoint centre;
        std::vector<double> device;
    };
    /// The code strip's patches of a layout, in order along it; none for a layout without one.
    static std::vector<Patch> Patches(const ChartLayout& layout);
    /// The centre of the code strip's first patch for `strips` strips of `geometry`.
    static ChartPoint Row(const ChartGeometry& geometry, int strips);
    /// The scan along the code strip (ScanLine's rule) of a layout that has one.
    static ScanLine Scan(const ChartLayout& layout);
};

} // namespace Varneth::Charts
