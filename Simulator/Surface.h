// SPDX-License-Identifier: MIT
#pragma once
#include "Colorimetry.h"
#include "PrintedChart.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace q5sim {

class World;

/// What lies on one table, in table units of the controller's own coordinates: the white
/// tile around the home position (possibly with a smudge of dirt), a chart (rows of patches
/// with known spectra, or sheets printed by the simulated printer), and the bare table
/// everywhere else.
class Surface {
public:
    /// Where the chart lies and how its patches are cut: `columns` patches of
    /// `patchWidth` x `patchHeight` side by side along x in each row, the rows `rowPitch`
    /// apart along y (bare table between them when the pitch exceeds the height).
    struct ChartLayout {
        double originX = 0.0; ///< left edge of the first patch of row 0
        double originY = 0.0; ///< top edge (smallest y) of row 0
        double patchWidth = 0.0;
        double patchHeight = 0.0;
        double rowPitch = 0.0;
        int rows = 0;
        int columns = 0;
    };

    /// The documented default: a clean tile, the default chart.
    Surface(World& world, size_t tableIndex);
    ~Surface();

    /// The reflectance spectrum under the head at (x, y) in table units.
    void SpectrumAt(double x, double y, float spectrum[SpectralValues]) const;

    /// The clean tile's spectrum: also the white base that the factory measured and stored
    /// in the table's configuration block.
    static const Spectrum& TileSpectrum();
    static const Spectrum& BareTableSpectrum();

    /// A smudge on the tile: within `radius` of (x, y) the tile reflects `darkening`
    /// (0 clean to 1 black) less. A darkening of 0 removes it.
    void SetTileDirt(double x, double y, double radius, double darkening);
    double TileDirt() const { return dirtDarkening_; }
    void TileDirtSpot(double& x, double& y, double& radius, double& darkening) const {
        x = dirtX_, y = dirtY_, radius = dirtRadius_, darkening = dirtDarkening_;
    }

    const ChartLayout& Chart() const { return chart_; }
    /// Replaces the chart; `spectra` holds rows x columns spectra, row by row. False (and
    /// nothing changed) for a layout that does not fit the data or the table.
    bool SetChart(const ChartLayout& layout, const std::vector<Spectrum>& spectra);
    /// Null outside the chart.
    const Spectrum* PatchSpectrum(int row, int column) const;
    /// Centre of a patch; false outside the chart.
    bool PatchCentre(int row, int column, double& x, double& y) const;
    /// A line through the middle of a row from just inside its first patch to just inside
    /// its last, so that a scan along it crosses every patch of the row and nothing else.
    bool RowScanLine(int row, double& startX, double& startY, double& endX, double& endY) const;

    /// Sheets printed by the simulated printer, numbered 1 to MaxSheets (a chart laid out
    /// over several sheets numbers them as its layout does). A sheet lies on the table only
    /// once placed, where the sheets take the place of the chart of rows; sheets on the
    /// table never overlap one another.
    static constexpr int MaxSheets = 99;

    /// The printed sheets' numbers, in order.
    std::vector<int> Sheets() const;
    /// Sheet `sheet`, once printed; null before (and for a number out of range).
    const PrintedChart* PrintedSheet(int sheet) const;
    bool SheetOnTable(int sheet) const;
    /// Prints sheet `sheet` (1 to MaxSheets) anew, taking an earlier sheet of that number
    /// off the table; the other sheets stay where they lie.
    void PrintSheet(int sheet, PrintedChart::Description description);
    /// Lays sheet `sheet` on the table. False, with the reason, when it is not printed, does
    /// not fit there (the tile, the travel) or would overlap another sheet on the table.
    bool PlaceSheet(int sheet, const PrintedChart::Placement& placement, std::string& why);
    /// Takes sheet `sheet` away (off the table and out of the printer's tray); false when
    /// there is none.
    bool RemoveSheet(int sheet);

    /// "The sheet", for the hosts that know of one only: the first printed sheet (the only
    /// one unless several were printed by number). Null before any is printed.
    const PrintedChart* Printed() const { return PrintedSheet(FirstSheet()); }
    bool PrintedOnTable() const { return SheetOnTable(FirstSheet()); }
    /// The number of the first printed sheet; 0 for none.
    int FirstSheet() const;
    /// Prints one sheet, sheet 1, and takes every earlier sheet off the table.
    void Print(PrintedChart::Description description);
    /// Lays the first sheet on the table (PlaceSheet).
    bool Place(const PrintedChart::Placement& placement, std::string& why);

    static ChartLayout DefaultChartLayout();
    static std::vector<Spectrum> DefaultChartSpectra();

private:
    bool OnTile(double x, double y) const;

    ChartLayout chart_;
    std::vector<Spectrum> patches_;
    struct Sheet {
        std::unique_ptr<PrintedChart> chart;
        bool laid = false;
    };
    std::map<int, Sheet> sheets_;
    double dirtX_ = 0.0;
    double dirtY_ = 0.0;
    double dirtRadius_ = 0.0;
    double dirtDarkening_ = 0.0;
};

} // namespace q5sim
