#pragma once
#include "HostLibrary.h"

#include <array>

namespace Varneth::Tools::q5t {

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

private:
    void (*setRealTime_)(int) = nullptr;
    int (*resetTables_)(int) = nullptr;
    int (*tableCount_)() = nullptr;
    int (*chartRows_)(int) = nullptr;
    int (*chartColumns_)(int) = nullptr;
    int (*patchCentre_)(int, int, int, double*, double*) = nullptr;
    int (*patchLab_)(int, int, int, float*) = nullptr;
};

} // namespace Varneth::Tools::q5t
