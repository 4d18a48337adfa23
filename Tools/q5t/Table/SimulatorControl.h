// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Model/ChartLayout.h"
#include "Charts/Table/HostLibrary.h"
#include "Simulator/q5sim.h"
#include "Table/TableSession.h"

#include <array>
#include <cstdint>
#include <vector>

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
    /// and the corner marks where the layout puts them, taking every earlier sheet away. It
    /// lies on the table once placed. Throws HostError (ExitHostFailure) when the printer
    /// refuses it.
    void PrintChart(const ChartLayout& layout);
    /// Prints `layout`, one sheet of a chart, as the simulated table's sheet of the same
    /// number (ChartLayout::SheetNumber), taking only an earlier sheet of that number away.
    void PrintSheet(const ChartLayout& layout);
    /// Takes every printed sheet away.
    void RemoveSheets();
    /// Lays the printed chart on the table: its top-left corner at (x, y) in table
    /// millimetres, turned by `degrees` from the table's x axis towards its y axis, every
    /// length times `scale`. Throws HostError (ExitUsage) with the simulator's reason when
    /// it does not lie there (no chart printed, the tile covered, patches out of reach).
    void PlaceChart(double x, double y, double degrees, double scale);
    /// Lays or moves sheet `sheet` as PlaceChart lays the chart; also refused when it would
    /// overlap another sheet. `named`: the refusal speaks of "sheet K", not "the chart".
    void PlaceSheet(int sheet, double x, double y, double degrees, double scale, bool named);
    /// Whether a printed chart lies on the simulated table.
    bool ChartOnTable() const;
    /// The numbers of the sheets that lie on the simulated table, in order.
    std::vector<int> SheetsOnTable() const;
    /// Where a point of the printed chart lies on the table, in table millimetres.
    Point ChartToTable(const ChartPoint& point) const;
    /// Where the three teaching patches of `layout` (the first and last patch of the first
    /// strip, the first of the last) lie on the simulated table, in table millimetres:
    /// `teach --from-simulator` takes them instead of the user's. A layout of sheet K of a
    /// chart is looked for as the table's sheet K. Throws HostError (ExitUsage) when no
    /// printed chart lies on the table or it is not the layout's.
    std::array<Point, 3> TeachingPoints(const ChartLayout& layout) const;
    /// The repeatability (CIELAB dE, 0 to 1) and seed of the noise of the instrument in
    /// the head; 0 reads exactly. Throws HostError (ExitUsage) when the head is empty or
    /// the value is out of range.
    void SetInstrumentNoise(double repeatability, uint64_t seed);

private:
    // The simulator's own declarations give the types: a changed function does not compile
    // here instead of being called with the wrong arguments.
    decltype(&::q5sim_set_real_time) setRealTime_ = nullptr;
    decltype(&::q5sim_reset_tables) resetTables_ = nullptr;
    decltype(&::q5sim_table_count) tableCount_ = nullptr;
    decltype(&::q5sim_chart_rows) chartRows_ = nullptr;
    decltype(&::q5sim_chart_columns) chartColumns_ = nullptr;
    decltype(&::q5sim_chart_patch_centre) patchCentre_ = nullptr;
    decltype(&::q5sim_chart_patch_lab) patchLab_ = nullptr;
    decltype(&::q5sim_printer_space) printerSpace_ = nullptr;
    decltype(&::q5sim_print_chart) printChart_ = nullptr;
    decltype(&::q5sim_place_chart) placeChart_ = nullptr;
    decltype(&::q5sim_chart_error) chartError_ = nullptr;
    decltype(&::q5sim_printed_chart_on_table) chartOnTable_ = nullptr;
    decltype(&::q5sim_chart_to_table) chartToTable_ = nullptr;
    decltype(&::q5sim_printed_patch_count) printedPatchCount_ = nullptr;
    decltype(&::q5sim_printed_patch) printedPatch_ = nullptr;
    decltype(&::q5sim_print_sheet) printSheet_ = nullptr;
    decltype(&::q5sim_place_sheet) placeSheet_ = nullptr;
    decltype(&::q5sim_remove_sheet) removeSheet_ = nullptr;
    decltype(&::q5sim_printed_sheets) printedSheets_ = nullptr;
    decltype(&::q5sim_sheet_on_table) sheetOnTable_ = nullptr;
    decltype(&::q5sim_sheet_to_table) sheetToTable_ = nullptr;
    decltype(&::q5sim_sheet_patch_count) sheetPatchCount_ = nullptr;
    decltype(&::q5sim_sheet_patch) sheetPatch_ = nullptr;
    decltype(&::q5sim_instrument_in_head) instrumentInHead_ = nullptr;
    decltype(&::q5sim_instruments_set_noise) setNoise_ = nullptr;
};

} // namespace Varneth::Tools::q5t
