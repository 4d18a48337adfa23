// SPDX-License-Identifier: MIT
#include "q5sim_chart.h"

#include "PrintedChart.h"
#include "Printer.h"
#include "Surface.h"
#include "World.h"

#include <algorithm>
#include <string>

using q5sim::PrintedChart;
using q5sim::Printer;
using q5sim::Surface;
using q5sim::World;

namespace {

// Far beyond any chart a table holds; keeps a wild count from allocating without end.
constexpr int MaximumItems = 100000;

// Why the last printing or placing was refused.
std::string& Refusal() {
    static std::string refusal;
    return refusal;
}

int Refuse(const std::string& why) {
    Refusal() = why;
    return -1;
}

Surface* SurfaceOf(int table) {
    World& world = World::Get();
    if (table < 0 || size_t(table) >= world.TableCount())
        return nullptr;
    return &world.GetSurface(size_t(table));
}

bool IsSheetNumber(int sheet) {
    return sheet >= 1 && sheet <= Surface::MaxSheets;
}

// Sheet `sheet` of the table; 0 names the table's first sheet ("the sheet").
const PrintedChart* PrintedOf(int table, int sheet = 0) {
    const Surface* surface = SurfaceOf(table);
    if (!surface)
        return nullptr;
    return sheet == 0 ? surface->Printed() : surface->PrintedSheet(sheet);
}

const PrintedChart::Patch* PatchOf(int table, int sheet, int index) {
    const PrintedChart* chart = PrintedOf(table, sheet);
    if (!chart || index < 0 || size_t(index) >= chart->Describe().patches.size())
        return nullptr;
    return &chart->Describe().patches[size_t(index)];
}

// The description of a chart as q5sim_print_chart takes it; false, with the refusal, when it
// cannot be printed.
bool Describe(int space, double paperWidth, double paperHeight, double patchWidth,
              double patchHeight, int patchCount, const double* patches, int markCount,
              const double* marks, PrintedChart::Description& d) {
    if (!Printer::IsSpace(space)) {
        Refuse("no such device space");
        return false;
    }
    if (patchCount < 0 || markCount < 0 || patchCount > MaximumItems || markCount > MaximumItems ||
        (patchCount > 0 && !patches) || (markCount > 0 && !marks)) {
        Refuse("the counts of patches and marks must be 0 to 100000, with their values");
        return false;
    }
    d.space = Printer::Space(space);
    d.paperWidth = paperWidth;
    d.paperHeight = paperHeight;
    d.patchWidth = patchWidth;
    d.patchHeight = patchHeight;
    const size_t channels = size_t(Printer::Channels(d.space));
    const double* p = patches;
    for (int i = 0; i < patchCount; ++i, p += 2 + channels) {
        PrintedChart::Patch patch;
        patch.x = p[0];
        patch.y = p[1];
        std::copy(p + 2, p + 2 + channels, patch.values.begin());
        d.patches.push_back(patch);
    }
    for (int i = 0; i < markCount; ++i)
        d.marks.push_back({marks[4 * i], marks[4 * i + 1], marks[4 * i + 2], marks[4 * i + 3]});
    std::string why;
    if (!PrintedChart::Check(d, why)) {
        Refuse(why);
        return false;
    }
    return true;
}

int Place(int table, int sheet, double x, double y, double degrees, double scale) {
    Surface* surface = SurfaceOf(table);
    if (!surface)
        return Refuse("no such table");
    if (sheet != 0 && !IsSheetNumber(sheet))
        return Refuse("no such sheet number (1 to " + std::to_string(Surface::MaxSheets) + ")");
    std::string why;
    const PrintedChart::Placement at{x, y, degrees, scale};
    if (!(sheet == 0 ? surface->Place(at, why) : surface->PlaceSheet(sheet, at, why)))
        return Refuse(why);
    Refusal().clear();
    return 0;
}

int Placement(int table, int sheet, double* x, double* y, double* degrees, double* scale) {
    const PrintedChart* chart = PrintedOf(table, sheet);
    if (!chart || !x || !y || !degrees || !scale)
        return -1;
    const PrintedChart::Placement& at = chart->Where();
    *x = at.x;
    *y = at.y;
    *degrees = at.degrees;
    *scale = at.scale;
    return 0;
}

int ToTable(int table, int sheet, double chartX, double chartY, double* x, double* y) {
    const PrintedChart* chart = PrintedOf(table, sheet);
    if (!chart || !x || !y)
        return -1;
    chart->ChartToTable(chartX, chartY, *x, *y);
    return 0;
}

int ToChart(int table, int sheet, double x, double y, double* chartX, double* chartY) {
    const PrintedChart* chart = PrintedOf(table, sheet);
    if (!chart || !chartX || !chartY)
        return -1;
    chart->TableToChart(x, y, *chartX, *chartY);
    return 0;
}

int PatchCount(int table, int sheet) {
    const PrintedChart* chart = PrintedOf(table, sheet);
    return chart ? int(chart->Describe().patches.size()) : -1;
}

int PatchValues(int table, int sheet, int index, double* chartX, double* chartY, double values[4]) {
    const PrintedChart::Patch* patch = PatchOf(table, sheet, index);
    if (!patch || !chartX || !chartY || !values)
        return -1;
    *chartX = patch->x;
    *chartY = patch->y;
    std::copy(patch->values.begin(), patch->values.end(), values);
    return 0;
}

int PatchSpectrum(int table, int sheet, int index, float spectrum[Q5_SPECTRAL_VALUES]) {
    if (!PatchOf(table, sheet, index) || !spectrum)
        return -1;
    const q5sim::Spectrum& s = PrintedOf(table, sheet)->PatchSpectrum(size_t(index));
    std::copy(s.begin(), s.end(), spectrum);
    return 0;
}

int PatchLab(int table, int sheet, int index, float lab[3]) {
    if (!PatchOf(table, sheet, index) || !lab)
        return -1;
    q5sim::SpectrumToLab(PrintedOf(table, sheet)->PatchSpectrum(size_t(index)).data(), lab);
    return 0;
}

} // namespace

extern "C" {

int q5sim_printer_space(const char* colorRep) {
    Printer::Space space{};
    return colorRep && Printer::SpaceOf(colorRep, space) ? int(space) : -1;
}

int q5sim_printer_channels(int space) {
    return Printer::IsSpace(space) ? Printer::Channels(Printer::Space(space)) : -1;
}

int q5sim_printer_spectrum(int space, const double* values, float spectrum[Q5_SPECTRAL_VALUES]) {
    if (!Printer::IsSpace(space) || !values || !spectrum)
        return -1;
    q5sim::Spectrum printed{};
    if (!Printer::Print(Printer::Space(space), values, printed))
        return -1;
    std::copy(printed.begin(), printed.end(), spectrum);
    return 0;
}

void q5sim_printer_paper(float spectrum[Q5_SPECTRAL_VALUES]) {
    if (spectrum)
        std::copy(Printer::Paper().begin(), Printer::Paper().end(), spectrum);
}

int q5sim_print_chart(int table, int space, double paperWidth, double paperHeight,
                      double patchWidth, double patchHeight, int patchCount, const double* patches,
                      int markCount, const double* marks) {
    Surface* surface = SurfaceOf(table);
    if (!surface)
        return Refuse("no such table");
    PrintedChart::Description d;
    if (!Describe(space, paperWidth, paperHeight, patchWidth, patchHeight, patchCount, patches,
                  markCount, marks, d))
        return -1;
    surface->Print(std::move(d));
    Refusal().clear();
    return 0;
}

int q5sim_place_chart(int table, double x, double y, double degrees, double scale) {
    return Place(table, 0, x, y, degrees, scale);
}

const char* q5sim_chart_error(void) {
    return Refusal().c_str();
}

int q5sim_printed_chart_on_table(int table) {
    const Surface* surface = SurfaceOf(table);
    return surface ? (surface->PrintedOnTable() ? 1 : 0) : -1;
}

int q5sim_printed_chart_placement(int table, double* x, double* y, double* degrees, double* scale) {
    return Placement(table, 0, x, y, degrees, scale);
}

int q5sim_chart_to_table(int table, double chartX, double chartY, double* x, double* y) {
    return ToTable(table, 0, chartX, chartY, x, y);
}

int q5sim_table_to_chart(int table, double x, double y, double* chartX, double* chartY) {
    return ToChart(table, 0, x, y, chartX, chartY);
}

int q5sim_printed_patch_count(int table) {
    return PatchCount(table, 0);
}

int q5sim_printed_patch(int table, int index, double* chartX, double* chartY, double values[4]) {
    return PatchValues(table, 0, index, chartX, chartY, values);
}

int q5sim_printed_patch_spectrum(int table, int index, float spectrum[Q5_SPECTRAL_VALUES]) {
    return PatchSpectrum(table, 0, index, spectrum);
}

int q5sim_printed_patch_lab(int table, int index, float lab[3]) {
    return PatchLab(table, 0, index, lab);
}

int q5sim_print_sheet(int table, int sheet, int space, double paperWidth, double paperHeight,
                      double patchWidth, double patchHeight, int patchCount, const double* patches,
                      int markCount, const double* marks) {
    Surface* surface = SurfaceOf(table);
    if (!surface)
        return Refuse("no such table");
    if (!IsSheetNumber(sheet))
        return Refuse("no such sheet number (1 to " + std::to_string(Surface::MaxSheets) + ")");
    PrintedChart::Description d;
    if (!Describe(space, paperWidth, paperHeight, patchWidth, patchHeight, patchCount, patches,
                  markCount, marks, d))
        return -1;
    surface->PrintSheet(sheet, std::move(d));
    Refusal().clear();
    return 0;
}

int q5sim_place_sheet(int table, int sheet, double x, double y, double degrees, double scale) {
    return IsSheetNumber(sheet)
               ? Place(table, sheet, x, y, degrees, scale)
               : Refuse("no such sheet number (1 to " + std::to_string(Surface::MaxSheets) + ")");
}

int q5sim_remove_sheet(int table, int sheet) {
    Surface* surface = SurfaceOf(table);
    return surface && IsSheetNumber(sheet) && surface->RemoveSheet(sheet) ? 0 : -1;
}

int q5sim_printed_sheets(int table, int* sheets, int capacity) {
    const Surface* surface = SurfaceOf(table);
    if (!surface || capacity < 0 || (capacity > 0 && !sheets))
        return -1;
    const std::vector<int> numbers = surface->Sheets();
    for (size_t i = 0; i < numbers.size() && i < size_t(capacity); ++i)
        sheets[i] = numbers[i];
    return int(numbers.size());
}

int q5sim_sheet_on_table(int table, int sheet) {
    const Surface* surface = SurfaceOf(table);
    if (!surface || !IsSheetNumber(sheet))
        return -1;
    return surface->SheetOnTable(sheet) ? 1 : 0;
}

int q5sim_sheet_placement(int table, int sheet, double* x, double* y, double* degrees,
                          double* scale) {
    return IsSheetNumber(sheet) ? Placement(table, sheet, x, y, degrees, scale) : -1;
}

int q5sim_sheet_to_table(int table, int sheet, double chartX, double chartY, double* x, double* y) {
    return IsSheetNumber(sheet) ? ToTable(table, sheet, chartX, chartY, x, y) : -1;
}

int q5sim_table_to_sheet(int table, int sheet, double x, double y, double* chartX, double* chartY) {
    return IsSheetNumber(sheet) ? ToChart(table, sheet, x, y, chartX, chartY) : -1;
}

int q5sim_sheet_patch_count(int table, int sheet) {
    return IsSheetNumber(sheet) ? PatchCount(table, sheet) : -1;
}

int q5sim_sheet_patch(int table, int sheet, int index, double* chartX, double* chartY,
                      double values[4]) {
    return IsSheetNumber(sheet) ? PatchValues(table, sheet, index, chartX, chartY, values) : -1;
}

int q5sim_sheet_patch_spectrum(int table, int sheet, int index,
                               float spectrum[Q5_SPECTRAL_VALUES]) {
    return IsSheetNumber(sheet) ? PatchSpectrum(table, sheet, index, spectrum) : -1;
}

int q5sim_sheet_patch_lab(int table, int sheet, int index, float lab[3]) {
    return IsSheetNumber(sheet) ? PatchLab(table, sheet, index, lab) : -1;
}

} // extern "C"
