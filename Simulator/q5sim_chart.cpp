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

const PrintedChart* PrintedOf(int table) {
    const Surface* surface = SurfaceOf(table);
    return surface ? surface->Printed() : nullptr;
}

const PrintedChart::Patch* PatchOf(int table, int index) {
    const PrintedChart* chart = PrintedOf(table);
    if (!chart || index < 0 || size_t(index) >= chart->Describe().patches.size())
        return nullptr;
    return &chart->Describe().patches[size_t(index)];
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
    if (!Printer::IsSpace(space))
        return Refuse("no such device space");
    if (patchCount < 0 || markCount < 0 || patchCount > MaximumItems || markCount > MaximumItems ||
        (patchCount > 0 && !patches) || (markCount > 0 && !marks))
        return Refuse("the counts of patches and marks must be 0 to 100000, with their values");
    PrintedChart::Description d;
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
    if (!PrintedChart::Check(d, why))
        return Refuse(why);
    surface->Print(std::move(d));
    Refusal().clear();
    return 0;
}

int q5sim_place_chart(int table, double x, double y, double degrees, double scale) {
    Surface* surface = SurfaceOf(table);
    if (!surface)
        return Refuse("no such table");
    std::string why;
    if (!surface->Place({x, y, degrees, scale}, why))
        return Refuse(why);
    Refusal().clear();
    return 0;
}

const char* q5sim_chart_error(void) {
    return Refusal().c_str();
}

int q5sim_printed_chart_on_table(int table) {
    const Surface* surface = SurfaceOf(table);
    return surface ? (surface->PrintedOnTable() ? 1 : 0) : -1;
}

int q5sim_printed_chart_placement(int table, double* x, double* y, double* degrees, double* scale) {
    const PrintedChart* chart = PrintedOf(table);
    if (!chart || !x || !y || !degrees || !scale)
        return -1;
    const PrintedChart::Placement& at = chart->Where();
    *x = at.x;
    *y = at.y;
    *degrees = at.degrees;
    *scale = at.scale;
    return 0;
}

int q5sim_chart_to_table(int table, double chartX, double chartY, double* x, double* y) {
    const PrintedChart* chart = PrintedOf(table);
    if (!chart || !x || !y)
        return -1;
    chart->ChartToTable(chartX, chartY, *x, *y);
    return 0;
}

int q5sim_table_to_chart(int table, double x, double y, double* chartX, double* chartY) {
    const PrintedChart* chart = PrintedOf(table);
    if (!chart || !chartX || !chartY)
        return -1;
    chart->TableToChart(x, y, *chartX, *chartY);
    return 0;
}

int q5sim_printed_patch_count(int table) {
    const PrintedChart* chart = PrintedOf(table);
    return chart ? int(chart->Describe().patches.size()) : -1;
}

int q5sim_printed_patch(int table, int index, double* chartX, double* chartY, double values[4]) {
    const PrintedChart::Patch* patch = PatchOf(table, index);
    if (!patch || !chartX || !chartY || !values)
        return -1;
    *chartX = patch->x;
    *chartY = patch->y;
    std::copy(patch->values.begin(), patch->values.end(), values);
    return 0;
}

int q5sim_printed_patch_spectrum(int table, int index, float spectrum[Q5_SPECTRAL_VALUES]) {
    if (!PatchOf(table, index) || !spectrum)
        return -1;
    const q5sim::Spectrum& s = PrintedOf(table)->PatchSpectrum(size_t(index));
    std::copy(s.begin(), s.end(), spectrum);
    return 0;
}

int q5sim_printed_patch_lab(int table, int index, float lab[3]) {
    if (!PatchOf(table, index) || !lab)
        return -1;
    q5sim::SpectrumToLab(PrintedOf(table)->PatchSpectrum(size_t(index)).data(), lab);
    return 0;
}

} // extern "C"
