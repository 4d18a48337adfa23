// SPDX-License-Identifier: MIT
#pragma once
#include "Commands/Command.h"

namespace Varneth::Tools::q5t {

/// q5t position: where the head is.
class PositionCommand : public Command {
public:
    PositionCommand();
    Action Prepare(const CommandLine& line) const override;
};

} // namespace Varneth::Tools::q5t
