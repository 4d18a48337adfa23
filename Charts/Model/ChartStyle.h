// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <string>

namespace Varneth::Charts {

/// The one table of how a chart looks and what a layout may ask for: the papers it knows,
/// the room around the patches, the marks, the strip letters and the label, and the ranges
/// of the layout's settings. The planner lays charts out by it, the picture draws by it, and
/// the hosts' help and the errors quote it, so that they cannot drift apart.
struct ChartStyle {
    /// A named sheet, laid with its long side along the strips (the fewest scans).
    struct Paper {
        const char* name;
        double longSide; ///< mm
        double shortSide;
    };
    static constexpr std::array<Paper, 7> Papers = {{{"A5", 210.0, 148.0},
                                                     {"A4", 297.0, 210.0},
                                                     {"A3", 420.0, 297.0},
                                                     {"A2", 594.0, 420.0},
                                                     {"letter", 279.4, 215.9},
                                                     {"legal", 355.6, 215.9},
                                                     {"tabloid", 431.8, 279.4}}};
    static constexpr const char* DefaultPaper = "A4";
    /// A paper given as WxH: each side in mm within these.
    static constexpr double SmallestSide = 20.0;
    static constexpr double LargestSide = 2000.0;

    /// Paper white kept free along every edge, mm.
    static constexpr double Margin = 8.0;
    /// The corner marks: crosses this long and this thick, this far from the patches.
    static constexpr double MarkSize = 6.0;
    static constexpr double MarkLine = 0.6;
    static constexpr double MarkGap = 2.0;
    /// The strip letters: a column this wide before the strips, this far from the first
    /// patch, letters as tall as LetterShare of a patch up to LetterHeight.
    static constexpr double LetterRoom = 7.0;
    static constexpr double LetterGap = 1.0;
    static constexpr double LetterHeight = 4.0;
    static constexpr double LetterShare = 0.6;
    /// The label: a line this tall in room this high above the first strip, this far above
    /// it, and ending this far from the paper's right edge.
    static constexpr double LabelRoom = 5.0;
    static constexpr double LabelHeight = 2.8;
    static constexpr double LabelGap = 1.5;
    static constexpr double LabelRightMargin = 5.0;
    /// The code strip below the last strip (SheetCode) may come this close to the paper's
    /// bottom edge, closer than the margin: so an A4 sheet of 10 mm patches keeps its 15
    /// strips.
    static constexpr double CodeMargin = 5.0;
    /// Paper white between two strips.
    static constexpr double StripGap = 2.0;

    /// The room from the paper's edges to the patches: left of them the margin, the marks,
    /// a gap, the strip letters and a gap; right of them a gap, the marks and the margin;
    /// above them the margin and the label; below them the margin.
    static constexpr double LeftRoom = Margin + MarkSize + MarkGap + LetterRoom + LetterGap;
    static constexpr double RightRoom = MarkGap + MarkSize + Margin;
    static constexpr double TopRoom = Margin + LabelRoom;
    static constexpr double BottomRoom = Margin;

    /// The layout's settings: their ranges and defaults.
    static constexpr double SmallestPatch = 3.0; ///< mm, either side
    static constexpr double LargestPatch = 100.0;
    static constexpr double DefaultPatch = 10.0;
    /// What a scan needs to read a patch: along the strip the samples the instrument takes
    /// at the driver's scan speed (table property 5011, 160: 160 mm/s) one sample period
    /// apart (the instrument's integration time seated well, 5 ms), at least
    /// SamplesPerPatch of them inside the patch, and PlacementMargin at either edge for a
    /// sheet taught a little off; the same across the strips, where the scan line may lie
    /// off the strip's middle by the margin. A layout asks for patches at least
    /// ReadablePatch on either side unless forced: 4 x 0.8 + 2 x 1 = 5.2 mm.
    static constexpr double ScanSpeed = 160.0;    ///< mm/s
    static constexpr double SamplePeriod = 0.005; ///< s
    static constexpr int SamplesPerPatch = 4;
    static constexpr double PlacementMargin = 1.0; ///< mm
    static constexpr double SampleSpacing = ScanSpeed * SamplePeriod;
    static constexpr double ReadablePatch = SamplesPerPatch * SampleSpacing + 2 * PlacementMargin;
    static constexpr double LargestDifference = 100.0; ///< CIEDE2000 between neighbours
    static constexpr double DefaultDifference = 15.0;
    static constexpr int MostSheets = 1000; ///< that a chart is laid over
    /// The picture's.
    static constexpr double LowestDpi = 50.0;
    static constexpr double HighestDpi = 2400.0;
    static constexpr double DefaultDpi = 300.0;
    /// The picture of a read: the sheet at this many pixels per mm (fewer on a sheet whose
    /// longer side would exceed ReadPictureLargest pixels), a patch's outline this many
    /// pixels thick, the legend's text this many pixels per font pixel.
    static constexpr double ReadPictureScale = 4.0;
    static constexpr int ReadPictureLargest = 4000;
    static constexpr int ReadPictureOutline = 3;
    static constexpr int ReadPictureLegendText = 2;

    /// "A5, A4, A3, A2, letter, legal, tabloid".
    static std::string PaperNames();
    /// The paper of Papers named `name` in any case ("a4", "Letter"), or null.
    static const Paper* FindPaper(const std::string& name);
};

} // namespace Varneth::Charts
