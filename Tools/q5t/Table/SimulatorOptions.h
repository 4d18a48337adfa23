// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Model/ChartLayout.h"
#include "Charts/Table/HostLibrary.h"
#include "CommandLine.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace Varneth::Tools::q5t {

using Charts::ChartLayout;
using Charts::HostLibrary;

/// The options that shape the simulated table before a command runs:
///   --sim-chart LAYOUT                    the layout's chart, printed by the simulated
///                                         printer and laid on the table
///   --sim-placement X,Y,DEGREES[,SCALE]   where it lies: its top-left corner at X,Y (table
///                                         millimetres), turned, a little scaled
///   --sim-noise DE[,SEED]                 the repeatability of the instrument in the head
///   --sim-real-time                       simulated time passes for real while the command
///                                         runs (never kept: each command asks for it)
/// With Q5SIM_STATE the simulated table keeps what they set for the next commands, so that
/// a placement given alone moves the chart laid by an earlier command (and is refused
/// when no chart lies on the table).
class SimulatorOptions {
public:
    /// Throws HostError: ExitUsage for a malformed value, ExitHostFailure for a layout file
    /// that cannot be read.
    static SimulatorOptions FromLine(const CommandLine& line);

    bool Any() const { return chart_ || placement_ || noise_ || realTime_; }
    /// Shapes the simulated world of `library`. Throws HostError when the library is not
    /// the simulated-table build or the table refuses what was asked.
    void Apply(const HostLibrary& library) const;

private:
    std::optional<ChartLayout> chart_;
    std::optional<std::array<double, 4>> placement_; ///< x, y, degrees, scale
    std::optional<std::pair<double, uint64_t>> noise_;
    bool realTime_ = false;
};

} // namespace Varneth::Tools::q5t
