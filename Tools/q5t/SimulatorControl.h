// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Model/ChartLayout.h"
#include "Charts/Table/HostLibrary.h"
#include "TableSession.h"

#include <array>
#include <cstdint>

namespace Varneth::Tools::q5t {

using Charts::ChartLayout;
using Charts::ChartPoint;

/// The simulated world behind the simulated-table build, reached through the control
/// functions that build carries (q5sim_world.h); the real-USB build has none of them.
class SimulatorControl {
public:
    /// Throws HostError (ExitHostFailure) when `library` does not carry the simulator.
    explicit SimulatorControl(const HostLibrary& library);

    /// Whether `library` carries the simulator's control functions.
    static bool IsAvailable(const HostLibrary& library);

    /// Simulated time passes for real (for watching), instead of only when something waits.
    void SetRealTime(bool on);
    /// Rebuilds the default world with `count` tables (1 to 127), before the library opens
    /// any; the instrument sits in the first table's head. Throws HostError (ExitUsage) for
    /// a count out of range.
    void ResetTables(int count);
    /// How many tables the world holds.
    int TableCount() const;
    int ChartRows() const;
    int ChartColumns() const;
    /// Centre of a chart patch, in millimetres.
    std::array<double, 2> PatchCentre(int row, int column) const;
    /// The colour a measurement of the patch should report: CIELAB, D50, 2 degrees.
    std::array<double, 3> PatchLab(int row, int column) const;

    /// Prints the chart of `layout` with the simulated printer, every patch (spacers too)
    /// and the corner marks where the layout puts them. It lies on the table once placed.
    /// Throws HostError (ExitHostFailure) when the printer refuses it.
    void PrintChart(const ChartLayout& layout);
    /// Lays the printed chart on the table: its top-left corner at (x, y) in table
    /// millimetres, turned by `degrees` from the table's x axis towards its y axis, every
    /// length times `scale`. Throws HostError (ExitUsage) with the simulator's reason when
    /// it does not lie there (no chart printed, the tile covered, patches out of reach).
    void PlaceChart(double x, double y, double degrees, double scale);
    /// Whether a printed chart lies on the simulated table.
    bool ChartOnTable() const;
    /// Where a point of the printed chart lies on the table, in table millimetres.
    Point ChartToTable(const ChartPoint& point) const;
    /// Where the three teaching patches of `layout` (the first and last patch of the first
    /// strip, the first of the last) lie on the simulated table, in table millimetres:
    /// `teach --from-simulator` takes them instead of the user's. Throws HostError
    /// (ExitUsage) when no printed chart lies on the table or it is not the layout's.
    std::array<Point, 3> TeachingPoints(const ChartLayout& layout) const;
    /// The repeatability (CIELAB dE, 0 to 1) and seed of the noise of the instrument in
    /// the head; 0 reads exactly. Throws HostError (ExitUsage) when the head is empty or
    /// the value is out of range.
    void SetInstrumentNoise(double repeatability, uint64_t seed);

private:
    void (*setRealTime_)(int) = nullptr;
    int (*resetTables_)(int) = nullptr;
    int (*tableCount_)() = nullptr;
    int (*chartRows_)(int) = nullptr;
    int (*chartColumns_)(int) = nullptr;
    int (*patchCentre_)(int, int, int, double*, double*) = nullptr;
    int (*patchLab_)(int, int, int, float*) = nullptr;
    int (*printerSpace_)(const char*) = nullptr;
    int (*printChart_)(int, int, double, double, double, double, int, const double*, int,
                       const double*) = nullptr;
    int (*placeChart_)(int, double, double, double, double) = nullptr;
    const char* (*chartError_)() = nullptr;
    int (*chartOnTable_)(int) = nullptr;
    int (*chartToTable_)(int, double, double, double*, double*) = nullptr;
    int (*printedPatchCount_)(int) = nullptr;
    int (*printedPatch_)(int, int, double*, double*, double*) = nullptr;
    int (*instrumentInHead_)(int) = nullptr;
    int (*setNoise_)(int, double, uint64_t) = nullptr;
};

} // namespace Varneth::Tools::q5t
