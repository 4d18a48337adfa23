// SPDX-License-Identifier: MIT
#pragma once
#include "Commands/Command.h"

namespace Varneth::Tools::q5t {

/// q5t read-chart: a chart laid out by q5t layout (--layout, into a measurement file that
/// profilers take), or rows given as five numbers each (into the CGATS and PNG files of
/// q5t scan).
class ReadChartCommand : public Command {
public:
    ReadChartCommand();
    Action Prepare(const CommandLine& line) const override;
};

} // namespace Varneth::Tools::q5t
