// SPDX-License-Identifier: MIT
#include "q5sim_world.h"

#include "Colorimetry.h"
#include "Firmware.h"
#include "Surface.h"
#include "World.h"

#include <algorithm>
#include <string>
#include <vector>

using q5sim::Surface;
using q5sim::World;

static_assert(q5sim::SpectralValues == Q5_SPECTRAL_VALUES,
              "the simulator's spectra are the library's");

namespace {

// The C API speaks millimetres; the world keeps table units.
constexpr double UnitsPerMm = q5sim::TableGeometry::UnitsPerMm;

Surface* SurfaceOf(int table) {
    World& world = World::Get();
    if (table < 0 || size_t(table) >= world.TableCount())
        return nullptr;
    return &world.GetSurface(size_t(table));
}

const q5sim::Spectrum* PatchOf(int table, int row, int column) {
    Surface* surface = SurfaceOf(table);
    return surface ? surface->PatchSpectrum(row, column) : nullptr;
}

void Copy(const q5sim::Spectrum& from, float to[Q5_SPECTRAL_VALUES]) {
    std::copy(from.begin(), from.end(), to);
}

} // namespace

extern "C" {

void q5sim_reset(void) {
    World::Reset();
}

int q5sim_reset_tables(int count) {
    if (count < 1 || count > 127)
        return -1;
    World::Reset(size_t(count));
    return 0;
}

int q5sim_table_count(void) {
    return static_cast<int>(World::Get().TableCount());
}

int q5sim_state_save(void) {
    std::string error;
    return World::KeepNow(error) ? 0 : -1;
}

void q5sim_set_real_time(int on) {
    World::Get().Clock().SetRealTime(on != 0);
}

int q5sim_is_real_time(void) {
    return World::Get().Clock().IsRealTime() ? 1 : 0;
}

uint64_t q5sim_now_us(void) {
    return World::Get().Clock().NowUs();
}

uint64_t q5sim_now_ms(void) {
    return World::Get().Clock().NowMs();
}

void q5sim_advance_ms(double milliseconds) {
    World::Get().Clock().AdvanceMs(milliseconds);
}

int q5sim_instrument_in_head(int table) {
    World& world = World::Get();
    if (table < 0 || size_t(table) >= world.TableCount())
        return -1;
    return world.InstrumentInHead(size_t(table));
}

int q5sim_set_instrument_in_head(int table, int instrument) {
    World& world = World::Get();
    if (table < 0 || size_t(table) >= world.TableCount() || instrument < -1)
        return -1;
    world.SetInstrumentInHead(size_t(table), instrument);
    return 0;
}

int q5sim_head_position(int table, double* x, double* y) {
    World& world = World::Get();
    if (table < 0 || size_t(table) >= world.TableCount() || !x || !y)
        return -1;
    world.GetFirmware(size_t(table)).HeadPositionAt(world.Clock().NowUs(), *x, *y);
    *x /= UnitsPerMm;
    *y /= UnitsPerMm;
    return 0;
}

int q5sim_move_head_by_hand(int table, double x, double y) {
    World& world = World::Get();
    if (table < 0 || size_t(table) >= world.TableCount())
        return -1;
    return world.GetFirmware(size_t(table))
                   .MoveByHand(x * UnitsPerMm, y * UnitsPerMm, world.Clock().NowUs())
               ? 0
               : -1;
}

void q5sim_home_position(double* x, double* y) {
    if (x)
        *x = q5sim::TableGeometry::HomeX / UnitsPerMm;
    if (y)
        *y = q5sim::TableGeometry::HomeY / UnitsPerMm;
}

int q5sim_surface_spectrum(int table, double x, double y, float spectrum[Q5_SPECTRAL_VALUES]) {
    Surface* surface = SurfaceOf(table);
    if (!surface || !spectrum)
        return -1;
    surface->SpectrumAt(x * UnitsPerMm, y * UnitsPerMm, spectrum);
    return 0;
}

void q5sim_spectrum_to_lab(const float spectrum[Q5_SPECTRAL_VALUES], float lab[3]) {
    if (spectrum && lab)
        q5sim::SpectrumToLab(spectrum, lab);
}

void q5sim_tile_spectrum(float spectrum[Q5_SPECTRAL_VALUES]) {
    if (spectrum)
        Copy(Surface::TileSpectrum(), spectrum);
}

int q5sim_set_tile_dirt(int table, double darkening) {
    // The dirt check's second reading lies 10 table units from home along negative y.
    return q5sim_set_tile_dirt_spot(table, q5sim::TableGeometry::HomeX / UnitsPerMm,
                                    (q5sim::TableGeometry::HomeY - 10) / UnitsPerMm, 0.5,
                                    darkening);
}

int q5sim_set_tile_dirt_spot(int table, double x, double y, double radius, double darkening) {
    Surface* surface = SurfaceOf(table);
    if (!surface || radius < 0.0 || !(darkening >= 0.0 && darkening <= 1.0))
        return -1;
    surface->SetTileDirt(x * UnitsPerMm, y * UnitsPerMm, radius * UnitsPerMm, darkening);
    return 0;
}

int q5sim_chart_rows(int table) {
    Surface* surface = SurfaceOf(table);
    return surface ? surface->Chart().rows : -1;
}

int q5sim_chart_columns(int table) {
    Surface* surface = SurfaceOf(table);
    return surface ? surface->Chart().columns : -1;
}

int q5sim_chart_patch_centre(int table, int row, int column, double* x, double* y) {
    Surface* surface = SurfaceOf(table);
    if (!surface || !x || !y || !surface->PatchCentre(row, column, *x, *y))
        return -1;
    *x /= UnitsPerMm;
    *y /= UnitsPerMm;
    return 0;
}

int q5sim_chart_patch_spectrum(int table, int row, int column, float spectrum[Q5_SPECTRAL_VALUES]) {
    const q5sim::Spectrum* patch = PatchOf(table, row, column);
    if (!patch || !spectrum)
        return -1;
    Copy(*patch, spectrum);
    return 0;
}

int q5sim_chart_patch_lab(int table, int row, int column, float lab[3]) {
    const q5sim::Spectrum* patch = PatchOf(table, row, column);
    if (!patch || !lab)
        return -1;
    q5sim::SpectrumToLab(patch->data(), lab);
    return 0;
}

int q5sim_chart_row_scan_line(int table, int row, double* startX, double* startY, double* endX,
                              double* endY) {
    Surface* surface = SurfaceOf(table);
    if (!surface || !startX || !startY || !endX || !endY ||
        !surface->RowScanLine(row, *startX, *startY, *endX, *endY))
        return -1;
    *startX /= UnitsPerMm;
    *startY /= UnitsPerMm;
    *endX /= UnitsPerMm;
    *endY /= UnitsPerMm;
    return 0;
}

int q5sim_chart_set(int table, int rows, int columns, double originX, double originY,
                    double patchWidth, double patchHeight, double rowPitch, const float* spectra) {
    Surface* surface = SurfaceOf(table);
    if (!surface || rows < 0 || columns < 0 || (rows * columns > 0 && !spectra))
        return -1;
    Surface::ChartLayout layout;
    layout.originX = originX * UnitsPerMm;
    layout.originY = originY * UnitsPerMm;
    layout.patchWidth = patchWidth * UnitsPerMm;
    layout.patchHeight = patchHeight * UnitsPerMm;
    layout.rowPitch = rowPitch * UnitsPerMm;
    layout.rows = rows;
    layout.columns = columns;
    std::vector<q5sim::Spectrum> patches(size_t(rows) * size_t(columns));
    for (size_t i = 0; i < patches.size(); ++i)
        std::copy(spectra + Q5_SPECTRAL_VALUES * i, spectra + Q5_SPECTRAL_VALUES * (i + 1),
                  patches[i].begin());
    return surface->SetChart(layout, patches) ? 0 : -1;
}

} // extern "C"
