// SPDX-License-Identifier: MIT
#pragma once
#include "Commands/Command.h"

namespace Varneth::Tools::q5t {

/// `q5t flash backup FILE` and `q5t flash restore FILE`: the table's whole configuration
/// block, saved to a file and put back.
class FlashCommand : public Command {
public:
    FlashCommand();
    Action Prepare(const CommandLine& line) const override;
};

} // namespace Varneth::Tools::q5t
