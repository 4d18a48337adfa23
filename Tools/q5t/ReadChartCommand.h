// SPDX-License-Identifier: MIT
#pragma once
#include "TableCommands.h"

namespace Varneth::Tools::q5t {

/// q5t read-chart: a chart laid out by q5t layout (--layout, into a measurement file that
/// profilers take), or rows given as five numbers each (into the CGATS and PNG files of
/// q5t scan).
class ReadChartCommand {
public:
    static TableCommands::Description Describe();
    /// Throws HostError (ExitUsage) for bad arguments.
    static TableCommands::Action Prepare(const CommandLine& line);
};

} // namespace Varneth::Tools::q5t
