// SPDX-License-Identifier: MIT
#include "Surface.h"

#include "TableGeometry.h"

#include <cmath>
#include <functional>

namespace q5sim {

namespace {

Spectrum Sampled(const std::function<double(double)>& reflectance) {
    Spectrum s{};
    for (size_t i = 0; i < SpectralValues; ++i)
        s[i] = static_cast<float>(reflectance(380.0 + 10.0 * double(i)));
    return s;
}

double Sigmoid(double lambda, double edge, double width) {
    return 1.0 / (1.0 + std::exp(-(lambda - edge) / width));
}

double Gauss(double lambda, double centre, double width) {
    const double t = (lambda - centre) / width;
    return std::exp(-0.5 * t * t);
}

Spectrum Flat(double v) {
    return Sampled([=](double) { return v; });
}
Spectrum Rising(double low, double high, double edge, double width) {
    return Sampled([=](double l) { return low + (high - low) * Sigmoid(l, edge, width); });
}
Spectrum Falling(double high, double low, double edge, double width) {
    return Sampled([=](double l) { return low + (high - low) * (1.0 - Sigmoid(l, edge, width)); });
}
Spectrum Bump(double base, double peak, double centre, double width) {
    return Sampled([=](double l) { return base + (peak - base) * Gauss(l, centre, width); });
}
Spectrum Notch(double high, double low, double centre, double width) {
    return Sampled([=](double l) { return high - (high - low) * Gauss(l, centre, width); });
}
Spectrum TwoBumps(double base, double peak, double first, double second, double width) {
    return Sampled([=](double l) {
        return base + (peak - base) * (Gauss(l, first, width) + Gauss(l, second, width));
    });
}

} // namespace

Surface::Surface(World&, size_t) : chart_(DefaultChartLayout()), patches_(DefaultChartSpectra()) {}

Surface::~Surface() = default;

const Spectrum& Surface::TileSpectrum() {
    // A glazed ceramic white, a little less reflective in the violet: the values the factory
    // stored as the white base in the controller's configuration block.
    static const Spectrum tile = [] {
        Spectrum s{};
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = 0.862f + 0.0015f * float(i); // in float, exactly as the block holds them
        return s;
    }();
    return tile;
}

const Spectrum& Surface::BareTableSpectrum() {
    static const Spectrum bare =
        Sampled([](double l) { return 0.05 + 0.02 * (l - 380.0) / 350.0; });
    return bare;
}

Surface::ChartLayout Surface::DefaultChartLayout() {
    ChartLayout layout;
    layout.originX = 1000.0;
    layout.originY = 1000.0;
    layout.patchWidth = 120.0;
    layout.patchHeight = 120.0;
    layout.rowPitch = 200.0;
    layout.rows = 3;
    layout.columns = 8;
    return layout;
}

std::vector<Spectrum> Surface::DefaultChartSpectra() {
    return {
        // Row 0: a grey ramp, then red, orange, yellow, green.
        Flat(0.04),
        Flat(0.18),
        Flat(0.40),
        Flat(0.75),
        Rising(0.05, 0.85, 600.0, 12.0),
        Rising(0.05, 0.85, 565.0, 12.0),
        Rising(0.06, 0.88, 500.0, 12.0),
        Bump(0.05, 0.60, 530.0, 30.0),
        // Row 1: blue, cyan, magenta, violet, dark red, olive, sky blue, skin.
        Bump(0.05, 0.55, 450.0, 28.0),
        Bump(0.05, 0.60, 490.0, 28.0),
        Notch(0.80, 0.08, 540.0, 40.0),
        Notch(0.70, 0.10, 585.0, 45.0),
        Rising(0.04, 0.55, 630.0, 20.0),
        Bump(0.08, 0.45, 570.0, 35.0),
        Falling(0.70, 0.10, 530.0, 18.0),
        Rising(0.25, 0.70, 585.0, 35.0),
        // Row 2: teal, deep red, lavender, light green, pink, slate blue, cream,
        // purple.
        Bump(0.03, 0.35, 505.0, 22.0),
        Rising(0.03, 0.40, 655.0, 15.0),
        Notch(0.65, 0.25, 600.0, 40.0),
        Bump(0.20, 0.80, 545.0, 55.0),
        Notch(0.85, 0.45, 530.0, 40.0),
        Falling(0.35, 0.08, 540.0, 30.0),
        Notch(0.88, 0.45, 445.0, 35.0),
        TwoBumps(0.04, 0.45, 430.0, 660.0, 30.0),
    };
}

bool Surface::SetChart(const ChartLayout& layout, const std::vector<Spectrum>& spectra) {
    if (layout.rows < 0 || layout.columns < 0 ||
        spectra.size() != size_t(layout.rows) * size_t(layout.columns))
        return false;
    if (layout.rows > 0 && layout.columns > 0) {
        if (!(layout.patchWidth > 0.0) || !(layout.patchHeight > 0.0) ||
            layout.rowPitch < layout.patchHeight)
            return false;
        const double right = layout.originX + layout.columns * layout.patchWidth;
        const double bottom =
            layout.originY + (layout.rows - 1) * layout.rowPitch + layout.patchHeight;
        if (layout.originX < TableGeometry::MinX || layout.originY < TableGeometry::MinY ||
            right > TableGeometry::MaxX || bottom > TableGeometry::MaxY)
            return false;
    }
    chart_ = layout;
    patches_ = spectra;
    sheets_.clear();
    return true;
}

std::vector<int> Surface::Sheets() const {
    std::vector<int> numbers;
    for (const auto& [number, sheet] : sheets_)
        numbers.push_back(number);
    return numbers;
}

int Surface::FirstSheet() const {
    return sheets_.empty() ? 0 : sheets_.begin()->first;
}

const PrintedChart* Surface::PrintedSheet(int sheet) const {
    const auto found = sheets_.find(sheet);
    return found == sheets_.end() ? nullptr : found->second.chart.get();
}

bool Surface::SheetOnTable(int sheet) const {
    const auto found = sheets_.find(sheet);
    return found != sheets_.end() && found->second.laid;
}

void Surface::PrintSheet(int sheet, PrintedChart::Description description) {
    sheets_[sheet] = Sheet{std::make_unique<PrintedChart>(std::move(description)), false};
}

bool Surface::PlaceSheet(int sheet, const PrintedChart::Placement& placement, std::string& why) {
    const auto found = sheets_.find(sheet);
    if (found == sheets_.end()) {
        why = sheets_.empty() ? "no chart was printed"
                              : "sheet " + std::to_string(sheet) + " was not printed";
        return false;
    }
    PrintedChart& chart = *found->second.chart;
    if (!chart.Fits(placement, why))
        return false;
    for (const auto& [number, other] : sheets_) {
        if (number != sheet && other.laid && chart.PaperOverlaps(placement, *other.chart)) {
            why = "the paper would overlap sheet " + std::to_string(number);
            return false;
        }
    }
    if (!chart.Place(placement, why))
        return false;
    found->second.laid = true;
    chart_ = ChartLayout();
    patches_.clear();
    return true;
}

bool Surface::RemoveSheet(int sheet) {
    return sheets_.erase(sheet) != 0;
}

void Surface::Print(PrintedChart::Description description) {
    sheets_.clear();
    PrintSheet(1, std::move(description));
}

bool Surface::Place(const PrintedChart::Placement& placement, std::string& why) {
    if (sheets_.empty()) {
        why = "no chart was printed";
        return false;
    }
    return PlaceSheet(FirstSheet(), placement, why);
}

const Spectrum* Surface::PatchSpectrum(int row, int column) const {
    if (row < 0 || column < 0 || row >= chart_.rows || column >= chart_.columns)
        return nullptr;
    return &patches_[size_t(row) * size_t(chart_.columns) + size_t(column)];
}

bool Surface::PatchCentre(int row, int column, double& x, double& y) const {
    if (!PatchSpectrum(row, column))
        return false;
    x = chart_.originX + (column + 0.5) * chart_.patchWidth;
    y = chart_.originY + row * chart_.rowPitch + 0.5 * chart_.patchHeight;
    return true;
}

bool Surface::RowScanLine(int row, double& startX, double& startY, double& endX,
                          double& endY) const {
    if (row < 0 || row >= chart_.rows || chart_.columns == 0)
        return false;
    const double margin = 0.25 * chart_.patchWidth;
    startX = chart_.originX + margin;
    endX = chart_.originX + chart_.columns * chart_.patchWidth - margin;
    startY = endY = chart_.originY + row * chart_.rowPitch + 0.5 * chart_.patchHeight;
    return true;
}

void Surface::SetTileDirt(double x, double y, double radius, double darkening) {
    dirtX_ = x;
    dirtY_ = y;
    dirtRadius_ = radius;
    dirtDarkening_ = darkening < 0.0 ? 0.0 : (darkening > 1.0 ? 1.0 : darkening);
}

bool Surface::OnTile(double x, double y) const {
    return std::fabs(x - TableGeometry::HomeX) <= TableGeometry::TileHalfWidth &&
           std::fabs(y - TableGeometry::HomeY) <= TableGeometry::TileHalfWidth;
}

void Surface::SpectrumAt(double x, double y, float spectrum[SpectralValues]) const {
    const Spectrum* source = &BareTableSpectrum();
    double scale = 1.0;
    // The sheets lie on top, never over one another nor over the tile; the chart of rows
    // is gone once one was laid.
    bool onSheet = false;
    for (const auto& [number, sheet] : sheets_) {
        const double mm = TableGeometry::UnitsPerMm;
        const Spectrum* printed = sheet.laid ? sheet.chart->SpectrumAt(x / mm, y / mm) : nullptr;
        if (printed) {
            source = printed;
            onSheet = true;
            break;
        }
    }
    if (!onSheet && chart_.rows > 0 && chart_.columns > 0 && x >= chart_.originX &&
        y >= chart_.originY) {
        const double column = std::floor((x - chart_.originX) / chart_.patchWidth);
        const double row = std::floor((y - chart_.originY) / chart_.rowPitch);
        const double inRow = y - chart_.originY - row * chart_.rowPitch;
        if (column < chart_.columns && row < chart_.rows && inRow < chart_.patchHeight)
            source = PatchSpectrum(static_cast<int>(row), static_cast<int>(column));
    }
    if (source == &BareTableSpectrum() && OnTile(x, y)) {
        source = &TileSpectrum();
        if (dirtDarkening_ > 0.0 && std::hypot(x - dirtX_, y - dirtY_) <= dirtRadius_)
            scale = 1.0 - dirtDarkening_;
    }
    for (size_t i = 0; i < SpectralValues; ++i)
        spectrum[i] = static_cast<float>((*source)[i] * scale);
}

} // namespace q5sim
