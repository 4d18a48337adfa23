// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Model/ChartLayout.h"
#include "Commands/Command.h"

#include <string>

namespace Varneth::Tools::q5t {

using Charts::ChartLayout;

/// q5t layout TARGET: lays a target's patches out on a sheet and writes the layout file
/// and the printable picture beside it. Needs no table.
class LayoutCommand : public Command {
public:
    LayoutCommand();
    OfflineAction PrepareOffline(const CommandLine& line) const override;
    /// The line printed above the chart: the target, its patches and strips, `day`.
    static std::string Label(const ChartLayout& layout, const std::string& day);
};

} // namespace Varneth::Tools::q5t
