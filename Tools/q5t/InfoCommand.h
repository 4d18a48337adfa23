// SPDX-License-Identifier: MIT
#pragma once
#include "TableCommands.h"

namespace Varneth::Tools::q5t {

/// q5t info: the library's version, the table's connection, firmware, serial numbers,
/// travel and usage counters.
class InfoCommand {
public:
    static TableCommands::Description Describe();
    static TableCommands::Action Prepare(const CommandLine& line);
};

} // namespace Varneth::Tools::q5t
