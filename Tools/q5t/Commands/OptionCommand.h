// SPDX-License-Identifier: MIT
#pragma once
#include "Commands/Command.h"

namespace Varneth::Tools::q5t {

/// q5t option get|set|list: the library's options, read, set or listed.
class OptionCommand : public Command {
public:
    OptionCommand();
    Action Prepare(const CommandLine& line) const override;
};

} // namespace Varneth::Tools::q5t
