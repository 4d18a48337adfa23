// SPDX-License-Identifier: MIT
#pragma once
#include "Printer.h"

#include <array>
#include <string>
#include <vector>

namespace q5sim {

/// A chart printed by the simulated printer on a sheet of paper and laid on a table.
///
/// Chart coordinates are millimetres on the sheet: the origin at the paper's top-left
/// corner, x along a strip, y across strips. Every patch is a rectangle of the chart's
/// patch size around its centre, its colour printed from its device values; a corner mark
/// is a cross of two bars (a square when they are as thick as long) printed with the device
/// space's black; everything else on the sheet is bare paper. A patch owns its left and top
/// edges, so patches that abut share no point.
///
/// The sheet lies on the table at a placement: the chart's origin at (x, y) in table
/// millimetres, its x axis turned by `degrees` towards the table's y axis, and every chart
/// length multiplied by `scale` (a print a little larger or smaller than laid out).
class PrintedChart {
public:
    struct Patch {
        double x = 0.0; ///< centre, chart millimetres
        double y = 0.0;
        std::array<double, 4> values{}; ///< device values, Printer::Channels of them
    };
    struct Mark {
        double x = 0.0; ///< centre, chart millimetres
        double y = 0.0;
        double size = 0.0; ///< length of each bar
        double line = 0.0; ///< thickness of each bar, at most the length
    };
    struct Description {
        Printer::Space space = Printer::Space::Rgb;
        double paperWidth = 0.0;
        double paperHeight = 0.0;
        double patchWidth = 0.0; ///< along a strip
        double patchHeight = 0.0;
        std::vector<Patch> patches;
        std::vector<Mark> marks;
    };
    struct Placement {
        double x = 100.0;
        double y = 100.0;
        double degrees = 0.0;
        double scale = 1.0;
    };

    /// False, with the reason, for a description that cannot be printed:
    /// sizes not positive (or a mark thicker than long), a patch or mark not wholly on the
    /// paper, patches or marks that overlap, device values outside 0 to 100. A mark that
    /// coincides exactly with an earlier one is printed once.
    static bool Check(const Description& description, std::string& why);
    /// Prints the chart; `description` must pass Check. Until placed, it lies at the
    /// default placement (origin at (100, 100), square, true to size).
    explicit PrintedChart(Description description);

    const Description& Describe() const { return description_; }
    const Spectrum& PatchSpectrum(size_t index) const { return spectra_.at(index); }

    const Placement& Where() const { return placement_; }
    /// False, with the reason, when the chart would not lie wholly clear of the white tile
    /// and with every patch inside the table's travel: nothing changes then.
    bool Place(const Placement& placement, std::string& why);
    /// Whether Place would take `placement` (false, with the reason, when not).
    bool Fits(const Placement& placement, std::string& why) const;
    /// Whether this sheet's paper, lying at `placement`, would overlap the paper of `other`
    /// where it lies (paper edges that touch do not overlap).
    bool PaperOverlaps(const Placement& placement, const PrintedChart& other) const;

    void ChartToTable(double chartX, double chartY, double& x, double& y) const;
    void TableToChart(double x, double y, double& chartX, double& chartY) const;

    /// What lies at a point of the table (millimetres): a patch, a mark or the paper. Null
    /// off the sheet.
    const Spectrum* SpectrumAt(double x, double y) const;

    /// What is printed where: a rectangle of a patch, or one bar of a mark.
    struct Box {
        double left, top, right, bottom;
        int item; ///< index of the patch, or past the patches that of the mark
    };

private:
    /// Index of the patch (or, past the patches, the mark) at a chart point; -1 for paper.
    int ItemAt(double chartX, double chartY) const;
    using Corners = std::array<std::array<double, 2>, 4>;
    /// The corners of a rectangle of the sheet on the table, the sheet lying at `at`.
    static Corners TableCorners(const Placement& at, double left, double top, double right,
                                double bottom);
    static void Map(const Placement& at, double chartX, double chartY, double& x, double& y);
    static std::vector<Box> Boxes(const Description& description);
    void BuildIndex();

    Description description_;
    std::vector<Spectrum> spectra_;
    Spectrum markSpectrum_{};
    Placement placement_;
    std::vector<Box> boxes_;
    // Boxes by cell of a grid over the sheet, for the lookup under a moving head.
    double cellSize_ = 1.0;
    int cellsX_ = 1;
    int cellsY_ = 1;
    std::vector<std::vector<int>> cells_;
};

} // namespace q5sim
