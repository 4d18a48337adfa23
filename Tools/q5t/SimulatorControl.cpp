#include "SimulatorControl.h"

#include "HostError.h"

namespace Varneth::Tools::q5t {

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
    Bind(library, resetTables_, "q5sim_reset_tables");
    Bind(library, tableCount_, "q5sim_table_count");
    Bind(library, chartRows_, "q5sim_chart_rows");
    Bind(library, chartColumns_, "q5sim_chart_columns");
    Bind(library, patchCentre_, "q5sim_chart_patch_centre");
    Bind(library, patchLab_, "q5sim_chart_patch_lab");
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

} // namespace Varneth::Tools::q5t
