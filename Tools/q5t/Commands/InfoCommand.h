// SPDX-License-Identifier: MIT
#pragma once
#include "Commands/Command.h"

namespace Varneth::Tools::q5t {

/// q5t info: the library's version, the table's connection, firmware, serial numbers,
/// travel and usage counters.
class InfoCommand : public Command {
public:
    InfoCommand();
    Action Prepare(const CommandLine& line) const override;
};

} // namespace Varneth::Tools::q5t
