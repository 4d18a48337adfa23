// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Model/ChartLayout.h"
#include "Charts/Model/ChartPlacement.h"
#include "Charts/Model/Colour.h"
#include "Charts/Model/ScanLine.h"
#include "Charts/Table/TableSession.h"

#include <optional>
#include <string>
#include <vector>

namespace Varneth::Charts {

/// Confirms, by one scan of a sheet's code strip (SheetCode) through its placement, that the
/// sheet on the table is the wanted sheet of this layout and lies where the placement says.
/// The code strip's patches are told apart by their colour alone (paper and black by
/// lightness, the primaries by hue), so that any printer's colours do. What the scan reads
/// is judged so:
/// - the code of this sheet: the sheet is the one, and it lies within a quarter of a patch
///   along and half a patch across of where it was taught (else the scan would not have
///   found every code patch and no other);
/// - the code of another sheet of this chart, or of another layout: refused, saying which;
/// - the code strip's patches one or more patches further on or back (the paper before or
///   after them): the sheet slid along the strips;
/// - nothing of the code: a second scan looks where the code strip of a sheet turned by 180
///   degrees lies, then scans beside the code strip's place, half a patch apart up to
///   SearchPatches patches across, find where it lies.
/// Where the code strip was found, spot readings find the edges of its first (black) patch,
/// and the refusal says how far the sheet lies from where it was taught. Every refusal is
/// ChartError (Kind::Placement).
class SheetCheck {
public:
    /// `layoutName` names the layout for the user ("chart.cgats"; "this layout" when empty).
    SheetCheck(const ChartLayout& layout, std::string layoutName);

    /// Scans the code strip on the table and judges it (a second scan for a turned sheet).
    /// Returns a note for a layout without a code strip, or one whose code strip lies beyond
    /// the table's travel: then nothing is checked. Throws ChartError (Kind::Placement) for
    /// a sheet that is not this one or not where it was taught, and what the session raises.
    std::optional<std::string> Run(TableSession& session, const ChartPlacement& placement) const;

    /// What the check says of a code strip read as `read` (CIELAB, in the order along the
    /// strip): nothing when the sheet is this one and lies where it was taught, else the
    /// refusal. `turned` is what a scan where a turned sheet's code strip lies read, when it
    /// was scanned.
    std::optional<std::string> Judge(const std::vector<Colour>& read,
                                     const std::vector<Colour>* turned = nullptr) const;
    /// Whether Judge would look where a turned sheet's code strip lies for `read`.
    bool WouldLookTurned(const std::vector<Colour>& read) const;

    /// The symbol (index into SheetCode::Symbols) a colour reads as, or -1.
    int Classify(const Colour& lab) const;
    /// The scan of the code strip of this sheet turned by 180 degrees on the paper, as chart
    /// points of the sheet as laid out.
    ScanLine TurnedScan() const;

    /// How far across the strips (in patch heights) the search for a code strip that is not
    /// where it should be goes, either way.
    static constexpr double SearchPatches = 2.5;

    /// The code strip read as `read` slid along the strips: by how many millimetres (positive
    /// further along the strip); nothing when it is not the code strip slid by whole patches.
    std::optional<double> SlideAlong(const std::vector<Colour>& read) const;
    /// "the sheet lies 9 mm from where it was taught: teach it again"
    static std::string LiesAway(double millimetres);

private:
    std::vector<int> Symbols(const std::vector<Colour>& read) const;
    /// By about how many patches the read is the code strip slid along it (to half a patch;
    /// positive further along the strip); nothing when it is not.
    std::optional<double> Slide(const std::vector<int>& symbols) const;
    /// The refusal for a code read as `content`, or nothing for this sheet's.
    std::optional<std::string> Identity(const std::vector<int>& symbols) const;

    const ChartLayout& layout_;
    std::string layoutName_;
    std::vector<int> code_;
    /// Per symbol: its lightness as a print gives it, its hue (degrees), and whether it is
    /// chromatic.
    std::vector<double> lightness_;
    std::vector<double> hue_;
    std::vector<bool> chromatic_;
};

} // namespace Varneth::Charts
