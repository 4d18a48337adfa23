// SPDX-License-Identifier: MIT
#pragma once
#include "TableCommands.h"

namespace Varneth::Tools::q5t {

/// `q5t flash backup FILE` and `q5t flash restore FILE`: the table's whole configuration
/// block, saved to a file and put back.
class FlashCommands {
public:
    static const TableCommands::Description& Description();
    static TableCommands::Action Prepare(const CommandLine& line);
};

} // namespace Varneth::Tools::q5t
