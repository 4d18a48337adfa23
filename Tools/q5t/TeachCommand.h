// SPDX-License-Identifier: MIT
#pragma once
#include "TableCommands.h"

namespace Varneth::Tools::q5t {

/// q5t teach --layout FILE: finds where a chart lies on the table from three of its
/// patches, over which the user brings the head by hand (or, on the simulated table with
/// --from-simulator, from where the simulated chart lies), and writes the placement.
class TeachCommand {
public:
    static TableCommands::Description Describe();
    /// Throws HostError (ExitUsage) for bad arguments.
    static TableCommands::Action Prepare(const CommandLine& line);
};

} // namespace Varneth::Tools::q5t
