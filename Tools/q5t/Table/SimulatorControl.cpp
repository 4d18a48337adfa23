// SPDX-License-Identifier: MIT
#include "Table/SimulatorControl.h"

#include "Charts/Model/SheetCode.h"
#include "Failures/HostError.h"
#include "Output/Numbers.h"

#include <algorithm>
#include <cmath>

namespace Varneth::Tools::q5t {

using Charts::ChartGeometry;
using Charts::ChartPatch;

namespace {

// The first table of the world: the one the library opens unless told otherwise.
constexpr int Table = 0;

template <class F>
void Bind(const HostLibrary& library, F& slot, const char* name) {
    slot = reinterpret_cast<F>(library.Find(name));
    if (slot == nullptr) {
        throw HostError("the library '" + library.Path() +
                            "' is not the simulated-table build (it has no " + name + ")",
                        ExitHostFailure);
    }
}

void ThrowIfOutOfRange(int result, const char* what) {
    if (result != 0) {
        throw HostError(std::string("the simulated chart has no such ") + what, ExitHostFailure);
    }
}

} // namespace

SimulatorControl::SimulatorControl(const HostLibrary& library) {
    Bind(library, setRealTime_, "q5sim_set_real_time");
    Bind(library, nowUs_, "q5sim_now_us");
    Bind(library, resetTables_, "q5sim_reset_tables");
    Bind(library, tableCount_, "q5sim_table_count");
    Bind(library, chartRows_, "q5sim_chart_rows");
    Bind(library, chartColumns_, "q5sim_chart_columns");
    Bind(library, patchCentre_, "q5sim_chart_patch_centre");
    Bind(library, patchLab_, "q5sim_chart_patch_lab");
    Bind(library, printerSpace_, "q5sim_printer_space");
    Bind(library, printChart_, "q5sim_print_chart");
    Bind(library, placeChart_, "q5sim_place_chart");
    Bind(library, chartError_, "q5sim_chart_error");
    Bind(library, chartOnTable_, "q5sim_printed_chart_on_table");
    Bind(library, chartToTable_, "q5sim_chart_to_table");
    Bind(library, printedPatchCount_, "q5sim_printed_patch_count");
    Bind(library, printedPatch_, "q5sim_printed_patch");
    Bind(library, printSheet_, "q5sim_print_sheet");
    Bind(library, placeSheet_, "q5sim_place_sheet");
    Bind(library, removeSheet_, "q5sim_remove_sheet");
    Bind(library, printedSheets_, "q5sim_printed_sheets");
    Bind(library, sheetOnTable_, "q5sim_sheet_on_table");
    Bind(library, sheetToTable_, "q5sim_sheet_to_table");
    Bind(library, sheetPatchCount_, "q5sim_sheet_patch_count");
    Bind(library, sheetPatch_, "q5sim_sheet_patch");
    Bind(library, instrumentInHead_, "q5sim_instrument_in_head");
    Bind(library, setNoise_, "q5sim_instruments_set_noise");
}

std::uint64_t SimulatorControl::NowUs() const {
    return nowUs_();
}

bool SimulatorControl::IsAvailable(const HostLibrary& library) {
    return library.Find("q5sim_chart_patch_lab") != nullptr;
}

void SimulatorControl::SetRealTime(bool on) {
    setRealTime_(on ? 1 : 0);
}

void SimulatorControl::ResetTables(int count) {
    if (resetTables_(count) != 0) {
        throw HostError("the simulated world holds 1 to 127 tables, not " + std::to_string(count),
                        ExitUsage);
    }
}

int SimulatorControl::TableCount() const {
    return tableCount_();
}

int SimulatorControl::ChartRows() const {
    return chartRows_(Table);
}

int SimulatorControl::ChartColumns() const {
    return chartColumns_(Table);
}

std::array<double, 2> SimulatorControl::PatchCentre(int row, int column) const {
    std::array<double, 2> centre{};
    ThrowIfOutOfRange(patchCentre_(Table, row, column, &centre[0], &centre[1]), "patch");
    return centre;
}

std::array<double, 3> SimulatorControl::PatchLab(int row, int column) const {
    float lab[3] = {};
    ThrowIfOutOfRange(patchLab_(Table, row, column, lab), "patch");
    return {lab[0], lab[1], lab[2]};
}

void SimulatorControl::PrintChart(const ChartLayout& layout) {
    RemoveSheets();
    PrintSheet(layout);
}

void SimulatorControl::PrintSheet(const ChartLayout& layout) {
    const int space = printerSpace_(layout.Space().colorRep.c_str());
    if (space < 0) {
        throw HostError("the simulated printer cannot print " + layout.Space().colorRep,
                        ExitHostFailure);
    }
    std::vector<double> patches;
    for (const ChartPatch& patch : layout.Patches()) {
        const ChartPoint centre = layout.Centre(patch);
        patches.push_back(centre.x);
        patches.push_back(centre.y);
        patches.insert(patches.end(), patch.device.begin(), patch.device.end());
    }
    // The code strip is printed with the chart; the layout's patches come first, in its order.
    const std::vector<Charts::SheetCode::Patch> code = Charts::SheetCode::Patches(layout);
    for (const Charts::SheetCode::Patch& patch : code) {
        patches.insert(patches.end(), {patch.centre.x, patch.centre.y});
        patches.insert(patches.end(), patch.device.begin(), patch.device.end());
    }
    const ChartGeometry& g = layout.Geometry();
    std::vector<double> marks;
    if (g.markSize > 0.0 && g.markLine > 0.0) {
        for (const ChartPoint& mark : g.marks) {
            marks.insert(marks.end(), {mark.x, mark.y, g.markSize, g.markLine});
        }
    }
    if (printSheet_(Table, layout.SheetNumber(), space, g.paperWidth, g.paperHeight, g.patchWidth,
                    g.patchHeight, static_cast<int>(layout.Patches().size() + code.size()),
                    patches.data(), static_cast<int>(marks.size() / 4), marks.data()) != 0) {
        throw HostError(std::string("the simulated printer cannot print ") +
                            (layout.SheetCount() > 1
                                 ? "sheet " + std::to_string(layout.SheetNumber())
                                 : std::string("the chart")) +
                            ": " + chartError_(),
                        ExitHostFailure);
    }
}

void SimulatorControl::RemoveSheets() {
    const int count = printedSheets_(Table, nullptr, 0);
    std::vector<int> sheets(static_cast<std::size_t>(std::max(count, 0)));
    printedSheets_(Table, sheets.data(), static_cast<int>(sheets.size()));
    for (const int sheet : sheets) {
        removeSheet_(Table, sheet);
    }
}

void SimulatorControl::PlaceChart(double x, double y, double degrees, double scale) {
    if (placeChart_(Table, x, y, degrees, scale) != 0) {
        throw HostError("the chart cannot lie on the simulated table at " + FormatFixed(x, 2) +
                            "," + FormatFixed(y, 2) + " turned by " + FormatFixed(degrees, 2) +
                            " degrees: " + chartError_(),
                        ExitUsage);
    }
}

void SimulatorControl::PlaceSheet(int sheet, double x, double y, double degrees, double scale,
                                  bool named) {
    if (placeSheet_(Table, sheet, x, y, degrees, scale) != 0) {
        throw HostError((named ? "sheet " + std::to_string(sheet) : std::string("the chart")) +
                            " cannot lie on the simulated table at " + FormatFixed(x, 2) + "," +
                            FormatFixed(y, 2) + " turned by " + FormatFixed(degrees, 2) +
                            " degrees: " + chartError_(),
                        ExitUsage);
    }
}

bool SimulatorControl::ChartOnTable() const {
    return chartOnTable_(Table) == 1;
}

std::vector<int> SimulatorControl::SheetsOnTable() const {
    const int count = printedSheets_(Table, nullptr, 0);
    std::vector<int> printed(static_cast<std::size_t>(std::max(count, 0)));
    printedSheets_(Table, printed.data(), static_cast<int>(printed.size()));
    std::vector<int> laid;
    for (const int sheet : printed) {
        if (sheetOnTable_(Table, sheet) == 1) {
            laid.push_back(sheet);
        }
    }
    return laid;
}

Point SimulatorControl::ChartToTable(const ChartPoint& point) const {
    Point table;
    ThrowIfOutOfRange(chartToTable_(Table, point.x, point.y, &table.x, &table.y), "printed chart");
    return table;
}

std::array<Point, 3> SimulatorControl::TeachingPoints(const ChartLayout& layout) const {
    if (SheetsOnTable().empty()) {
        throw HostError("no printed chart lies on the simulated table (lay one with "
                        "--sim-chart LAYOUT)",
                        ExitUsage);
    }
    // The sheet holds the layout's patches in the layout's order: the one on the table is
    // this layout's when the count and every teaching patch agree.
    const int sheet = layout.SheetNumber();
    const std::vector<ChartPatch>& patches = layout.Patches();
    bool same = sheetOnTable_(Table, sheet) == 1 &&
                sheetPatchCount_(Table, sheet) ==
                    static_cast<int>(patches.size() + Charts::SheetCode::Patches(layout).size());
    std::array<Point, 3> points;
    const auto teaching = layout.TeachingPatches();
    for (std::size_t i = 0; i < teaching.size() && same; ++i) {
        const int index = static_cast<int>(teaching[i] - patches.data());
        double x = 0.0, y = 0.0, values[4] = {};
        same = sheetPatch_(Table, sheet, index, &x, &y, values) == 0;
        const ChartPoint centre = layout.Centre(*teaching[i]);
        same = same && std::fabs(x - centre.x) < 1e-6 && std::fabs(y - centre.y) < 1e-6;
        for (std::size_t c = 0; c < teaching[i]->device.size() && same; ++c) {
            same = std::fabs(values[c] - teaching[i]->device[c]) < 1e-9;
        }
        ThrowIfOutOfRange(
            sheetToTable_(Table, sheet, centre.x, centre.y, &points[i].x, &points[i].y),
            "printed chart");
    }
    if (!same && layout.SheetCount() > 1) {
        const std::string k = std::to_string(sheet);
        throw HostError("sheet " + k +
                            " of this layout does not lie on the simulated table (lay "
                            "it with --sim-chart LAYOUT --sim-sheet " +
                            k + ")",
                        ExitUsage);
    }
    if (!same) {
        throw HostError("the chart on the simulated table is not the one of this layout "
                        "(lay it with --sim-chart LAYOUT)",
                        ExitUsage);
    }
    return points;
}

void SimulatorControl::SetInstrumentNoise(double repeatability, uint64_t seed) {
    const int instrument = instrumentInHead_(Table);
    if (instrument < 0) {
        throw HostError("the simulated table has no instrument in its head", ExitUsage);
    }
    if (setNoise_(instrument, repeatability, seed) != 0) {
        throw HostError("the simulated instrument's noise must lie in 0 to 1 dE, not " +
                            FormatFixed(repeatability, 3),
                        ExitUsage);
    }
}

} // namespace Varneth::Tools::q5t
