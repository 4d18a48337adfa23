// SPDX-License-Identifier: MIT
#pragma once
#include "Colorimetry.h"
#include "PrintedChart.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace q5sim {

class World;

/// What lies on one table, in table units of the controller's own coordinates: the white
/// tile around the home position (possibly with a smudge of dirt), a chart (rows of patches
/// with known spectra, or a sheet printed by the simulated printer), and the bare table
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

    /// The printed sheet, once printed; null before. Printing takes an earlier sheet off the
    /// table; the new one lies on the table only once placed.
    const PrintedChart* Printed() const { return printed_.get(); }
    bool PrintedOnTable() const { return printed_ && printedLaid_; }
    void Print(PrintedChart::Description description);
    /// Lays the printed sheet on the table, where it takes the place of the chart of rows.
    /// False, with the reason, when there is no sheet or it does not fit there.
    bool Place(const PrintedChart::Placement& placement, std::string& why);

    static ChartLayout DefaultChartLayout();
    static std::vector<Spectrum> DefaultChartSpectra();

private:
    bool OnTile(double x, double y) const;

    ChartLayout chart_;
    std::vector<Spectrum> patches_;
    std::unique_ptr<PrintedChart> printed_;
    bool printedLaid_ = false;
    double dirtX_ = 0.0;
    double dirtY_ = 0.0;
    double dirtRadius_ = 0.0;
    double dirtDarkening_ = 0.0;
};

} // namespace q5sim
