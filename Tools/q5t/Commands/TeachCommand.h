// SPDX-License-Identifier: MIT
#pragma once
#include "Commands/Command.h"

namespace Varneth::Tools::q5t {

/// q5t teach --layout FILE: finds where a chart lies on the table from three of its
/// patches, over which the user brings the head by hand (or, on the simulated table with
/// --from-simulator, from where the simulated chart lies), and writes the placement.
class TeachCommand : public Command {
public:
    TeachCommand();
    Action Prepare(const CommandLine& line) const override;
};

} // namespace Varneth::Tools::q5t
