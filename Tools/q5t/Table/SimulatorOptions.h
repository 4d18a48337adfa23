// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Model/ChartSheets.h"
#include "Charts/Table/HostLibrary.h"
#include "CommandLine.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Varneth::Tools::q5t {

using Charts::ChartSheets;
using Charts::HostLibrary;

/// The options that shape the simulated table before a command runs:
///   --sim-chart LAYOUT                    the layout's chart, printed by the simulated
///                                         printer and laid on the table (its sheet 1)
///   --sim-sheet K[@X,Y,DEGREES[,SCALE]]   which sheet of the layout, and where it lies;
///                                         again for several sheets side by side
///   --sim-placement X,Y,DEGREES[,SCALE]   where a sheet given without a place lies: its
///                                         top-left corner at X,Y (table millimetres),
///                                         turned, a little scaled
///   --sim-noise DE[,SEED]                 the repeatability of the instrument in the head
///   --sim-real-time                       simulated time passes for real while the command
///                                         runs (never kept: each command asks for it)
/// A chart takes every earlier sheet off the table. With Q5SIM_STATE the simulated table
/// keeps what they set for the next commands, so that without --sim-chart a placement moves
/// a sheet laid by an earlier command without printing it again: --sim-placement the only
/// sheet on the table, --sim-sheet K@X,Y,DEGREES sheet K. Moving a sheet that does not lie
/// on the table is refused, and so is --sim-placement alone when several lie there.
class SimulatorOptions {
public:
    /// Throws HostError: ExitUsage for a malformed value, ExitHostFailure for a layout file
    /// that cannot be read.
    static SimulatorOptions FromLine(const CommandLine& line);

    bool Any() const { return chart_ || placement_ || !sheets_.empty() || noise_ || realTime_; }
    /// Shapes the simulated world of `library`. Throws HostError when the library is not
    /// the simulated-table build or the table refuses what was asked.
    void Apply(const HostLibrary& library) const;

private:
    using Placement = std::array<double, 4>; ///< x, y, degrees, scale
    struct Sheet {
        int number = 1;
        std::optional<Placement> at; ///< none: at the placement of --sim-placement
    };

    void ApplyChart(class SimulatorControl& simulator) const;
    void ApplyMoves(class SimulatorControl& simulator) const;

    std::optional<ChartSheets> chart_;
    std::optional<Placement> placement_; ///< given, or the default with a chart
    bool placementGiven_ = false;
    std::vector<Sheet> sheets_;
    std::optional<std::pair<double, uint64_t>> noise_;
    bool realTime_ = false;
};

} // namespace Varneth::Tools::q5t
