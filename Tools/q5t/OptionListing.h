// SPDX-License-Identifier: MIT
#pragma once
#include "TableCommands.h"

namespace Varneth::Tools::q5t {

/// q5t option list: every key the library lists (LibraryOptions), with its owner, whether
/// it can be read and set, the form of its value and what it is.
class OptionListing {
public:
    static TableCommands::Action Prepare(const CommandLine& line);
};

} // namespace Varneth::Tools::q5t
