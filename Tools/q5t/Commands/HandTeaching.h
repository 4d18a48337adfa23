// SPDX-License-Identifier: MIT
#pragma once
#include "Commands/Command.h"

#include "Charts/Model/ChartPlacement.h"
#include "Charts/Model/ChartSheets.h"

#include <array>
#include <string>

namespace Varneth::Tools::q5t {

/// Teaching where a sheet of a chart lies, as q5t teach does it and read-chart's guided
/// read of several sheets: by hand on the console, or from the simulated chart; and the
/// chart's layout with the sheet chosen.
class HandTeaching {
public:
    /// Asks for the three teaching patches of `layout` in turn on the console and reads
    /// where the head is at each. Throws HostError as the teacher's failures map.
    static std::array<Point, 3> ByHand(CommandContext& context, const Charts::ChartLayout& layout);
    /// Where the simulated chart's teaching patches lie, as a user would have found them,
    /// each said on the console.
    static std::array<Point, 3> FromSimulator(CommandContext& context,
                                              const Charts::ChartLayout& layout);
    /// The placement from `taught`, written to `out` (and said) as q5t teach writes it.
    static Charts::ChartPlacement Place(CommandContext& context, const Charts::ChartLayout& layout,
                                        const std::array<Point, 3>& taught,
                                        const std::string& layoutPath, const std::string& out);

    /// Sheet `text` ("2") of `chart`; a chart of one sheet needs none (`text` empty).
    /// Throws HostError (ExitUsage) for a sheet the chart lacks or for none of several;
    /// `command` names what needs it ("teach").
    static int ChooseSheet(const Charts::ChartSheets& chart, const std::string& text,
                           const std::string& command);
    /// The default placement file of a sheet: "NAME.placement" for a chart of one sheet,
    /// "NAME-k.placement" for sheet k of several.
    static std::string PlacementPath(const std::string& layoutPath,
                                     const Charts::ChartLayout& sheet);
};

} // namespace Varneth::Tools::q5t
