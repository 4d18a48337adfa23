// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Table/HostLibrary.h"
#include "Output/Console.h"
#include "Table/TableSession.h"

#include <string>

namespace Varneth::Tools::q5t {

/// One tour of the simulated table: open, home, calibrate, read the chart the simulator
/// laid on the table, write the result files, and compare every patch with the chart.
class DemoTour {
public:
    struct Settings {
        std::string folder; ///< where the result files go
        bool realTime = false;
        double tolerance = 0.0; ///< largest CIELAB dE (1976) at which a patch matches
    };

    DemoTour(HostLibrary& library, TableSession& session, Console& console,
             const Settings& settings)
        : library_(library), session_(session), console_(console), settings_(settings) {}

    /// Throws HostError (ExitTableFailure) when a patch is missing or differs from the
    /// chart by more than the tolerance, CallError when a library call fails, and
    /// HostError (ExitHostFailure) when the library is not the simulated-table build.
    void Run();

private:
    HostLibrary& library_;
    TableSession& session_;
    Console& console_;
    Settings settings_;
};

} // namespace Varneth::Tools::q5t
