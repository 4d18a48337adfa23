// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Model/ChartPoint.h"
#include "Charts/Model/ScanLine.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Varneth::Charts {

/// The device values of a chart, as target files name them (COLOR_REP and its fields).
/// Every channel runs from 0 to 100.
struct DeviceSpace {
    enum class Kind {
        Rgb,       ///< "RGB" or "iRGB": RGB_R, RGB_G, RGB_B; 100 is full light
        Cmyk,      ///< "CMYK": CMYK_C, CMYK_M, CMYK_Y, CMYK_K; 100 is full ink
        Cmy,       ///< "CMY": CMY_C, CMY_M, CMY_Y; 100 is full ink
        GreyInk,   ///< "K": GRAY_K; 0 is paper white, 100 black
        GreyLevel, ///< "W": GRAY_W; 0 is black, 100 white
    };
    Kind kind = Kind::Rgb;
    std::string colorRep;            ///< as the target wrote it
    std::vector<std::string> fields; ///< the device fields, in channel order

    /// The space of a COLOR_REP value; nothing for one the library cannot print.
    static std::optional<DeviceSpace> FromColorRep(const std::string& colorRep);
    std::size_t Channels() const { return fields.size(); }
};

/// Keywords of a target that profilers read (APPROX_WHITE_POINT, TOTAL_INK_LIMIT,
/// WHITE_COLOR_PATCHES, ...): name and value as the target gives them, in its order.
using TargetKeywords = std::vector<std::pair<std::string, std::string>>;

/// One printed patch of a chart.
struct ChartPatch {
    std::string id;             ///< SAMPLE_ID: the target's, or a spacer's own
    bool spacer = false;        ///< printed only to keep its neighbours apart; never measured out
    int strip = 0;              ///< zero-based: strip A is 0
    int index = 0;              ///< zero-based position along its strip
    std::vector<double> device; ///< channel values, 0 to 100
    std::optional<std::array<double, 3>> expected; ///< expected CIELAB (D50), when known

    /// Strip letters and patch number: "A1", "C24", "AB3".
    std::string Location() const;
};

/// Which sheet of a chart a layout is: a chart too large for one sheet of its paper is laid
/// over several, each its own layout (ChartLayout), numbered from 1.
struct SheetPlace {
    int number = 1; ///< from 1
    int count = 1;  ///< the chart's sheets
    /// The check of the whole chart its code strip gives (SheetCode::ChartCheck over every
    /// sheet); none for a chart of one sheet, whose code strip gives the layout's own check.
    std::optional<std::uint32_t> chartCheck;
};

/// Where everything lies on the sheet, in millimetres.
struct ChartGeometry {
    double paperWidth = 0.0;
    double paperHeight = 0.0;
    double patchWidth = 0.0;  ///< along a strip
    double patchHeight = 0.0; ///< across the strips
    double patchPitch = 0.0;  ///< centre to centre along a strip; equal to the width
    double stripPitch = 0.0;  ///< centre to centre from one strip to the next
    ChartPoint firstPatch;    ///< centre of A1
    int strips = 0;
    int stripPatches = 0;  ///< patches of a full strip; the last strip may hold fewer
    double markSize = 0.0; ///< the corner marks are crosses this long
    double markLine = 0.0; ///< and this thick
    /// Centres of the corner marks: beside the first strip's first and last patch, and
    /// beside the last strip's first patch.
    std::array<ChartPoint, 3> marks{};
};

/// A chart laid out for reading on the table: its device space, geometry and every printed
/// patch with its place. Patches are kept in the target's order, spacers after them. A
/// layout is whole: every strip but the last is full and the last is filled from its
/// start, each place holds one patch, and everything lies on the paper.
class ChartLayout {
public:
    /// Throws ChartError (Kind::Geometry) saying what does not fit together.
    ChartLayout(DeviceSpace space, ChartGeometry geometry, std::vector<ChartPatch> patches,
                std::string target = "", TargetKeywords targetKeywords = {});

    const DeviceSpace& Space() const { return space_; }
    const ChartGeometry& Geometry() const { return geometry_; }
    /// The target's patches in its order, then the spacers.
    const std::vector<ChartPatch>& Patches() const { return patches_; }
    /// The file name of the target the layout was made from.
    const std::string& Target() const { return target_; }
    /// The target's keywords for profilers, carried into the measurement file.
    const TargetKeywords& TargetKeywordValues() const { return targetKeywords_; }
    /// How the planner ordered the patches, as the layout file records it: ORDER_METHOD,
    /// ORDER_SEED, ORDER_MIN_DE and ORDER_COLOURS with their values (ChartPlanner), so that the
    /// layout can be made again; none for a layout made otherwise.
    const TargetKeywords& OrderKeywords() const { return orderKeywords_; }
    void SetOrderKeywords(TargetKeywords keywords) { orderKeywords_ = std::move(keywords); }
    /// Which sheet of its chart this layout is (1 of 1 for a chart on one sheet).
    const SheetPlace& Sheet() const { return sheet_; }
    int SheetNumber() const { return sheet_.number; }
    int SheetCount() const { return sheet_.count; }
    /// Makes this layout sheet `place.number` of `place.count`. Throws ChartError
    /// (Kind::Geometry) for a number outside 1 to count.
    void SetSheet(SheetPlace place);
    /// Whether the sheet carries a code strip below its last strip (SheetCode), which tells
    /// the table which sheet of which chart lies on it. Layouts made before code strips
    /// existed carry none.
    bool HasCodeStrip() const { return codeStrip_; }
    /// Throws ChartError (Kind::Geometry) for a code strip that does not fit on the paper.
    void SetCodeStrip(bool on);

    int Strips() const { return geometry_.strips; }
    int PatchesInStrip(int strip) const;
    const ChartPatch& At(int strip, int index) const;
    /// The patches of one strip, in order along it.
    std::vector<const ChartPatch*> Strip(int strip) const;
    int TargetPatches() const;
    int Spacers() const { return static_cast<int>(patches_.size()) - TargetPatches(); }

    ChartPoint Centre(int strip, int index) const;
    ChartPoint Centre(const ChartPatch& patch) const { return Centre(patch.strip, patch.index); }
    /// Centre of the chart's last patch (the last strip's last).
    ChartPoint LastCentre() const;
    /// Where the scan of `strip` starts and ends on the chart (ScanLine's rule).
    ScanLine StripScan(int strip) const;

    /// The three patches that fix where the chart lies: the first and last of the first
    /// strip and the first of the last strip (the same patch twice on a one-strip or
    /// one-patch chart).
    std::array<const ChartPatch*, 3> TeachingPatches() const;

    /// "A", ..., "Z", "AA", ...
    static std::string StripName(int strip);
    /// The strips marked in `strips` by their names, runs joined: "A-C, E, G-H".
    static std::string StripNames(const std::vector<bool>& strips);
    /// The strip and zero-based index of a location such as "B12"; false when the text is
    /// not one.
    static bool ParseLocation(const std::string& location, int& strip, int& index);

private:
    DeviceSpace space_;
    ChartGeometry geometry_;
    std::vector<ChartPatch> patches_;
    std::string target_;
    TargetKeywords targetKeywords_;
    TargetKeywords orderKeywords_;
    SheetPlace sheet_;
    bool codeStrip_ = false;
    std::vector<int> grid_; ///< index into patches_ of each place, strip by strip
};

} // namespace Varneth::Charts
