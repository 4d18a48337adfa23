// SPDX-License-Identifier: MIT
#pragma once
#include "Commands/Command.h"

namespace Varneth::Tools::q5t {

/// `q5t white show`: the white base stored in the table, in the form sync-white takes back.
class WhiteCommand : public Command {
public:
    WhiteCommand();
    Action Prepare(const CommandLine& line) const override;
};

} // namespace Varneth::Tools::q5t
