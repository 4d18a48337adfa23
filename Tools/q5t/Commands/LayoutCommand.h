// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Model/ChartLayout.h"
#include "Commands/Command.h"

#include <string>

namespace Varneth::Tools::q5t {

using Charts::ChartLayout;

/// q5t layout TARGET: lays a target's patches out on a sheet, or over as many as it needs,
/// and writes the layout file and the printable picture of each sheet beside it. Needs no
/// table.
class LayoutCommand : public Command {
public:
    LayoutCommand();
    OfflineAction PrepareOffline(const CommandLine& line) const override;
    /// The line printed above the chart: the target, which sheet of how many (for a chart of
    /// several), its patches and strips, `day`.
    static std::string Label(const ChartLayout& layout, const std::string& day);
    /// The picture of the sheet: NAME.png (.tif for CMYK) for a chart of one sheet,
    /// NAME-k.png for sheet k of several.
    static std::string PicturePath(const std::string& name, const ChartLayout& sheet);
};

} // namespace Varneth::Tools::q5t
