// SPDX-License-Identifier: MIT
#pragma once
#include "Commands/Command.h"

#include <string>
#include <vector>

namespace Varneth::Tools::q5t {

/// q5t's commands, in the order the overview lists them.
class CommandTable {
public:
    static const std::vector<const Command*>& All();
    /// Null when there is no such command.
    static const Command* Find(const std::string& name);
    /// The option of that name, global or of any command: how many values it takes, which
    /// the parser needs before it knows the command (options may stand before it). Every
    /// command that declares a name gives it the same arity. Null for none.
    static const OptionDeclaration* AnyOption(const std::string& name);
};

} // namespace Varneth::Tools::q5t
