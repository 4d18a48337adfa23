// SPDX-License-Identifier: MIT
#pragma once
#include "Commands/OptionDeclaration.h"

#include <functional>
#include <string>
#include <vector>

namespace Varneth::Tools::q5t {

/// The options every command takes, declared once: which library and table, settings for
/// the run, the output's form, help and version, and the simulated table's. The parser,
/// every command's help and the overview read them from here.
class GlobalOptions {
public:
    /// "Options for every command:" and "On the simulated table ...", as the help shows
    /// them. The option of the empty name is "--", the end of the options.
    static const std::vector<HelpSection>& Sections();
    /// Their lines of the help, under every command's own.
    static std::string Help();
    /// The option of that name ("quiet") or short form ("-q"); null for none.
    static const OptionDeclaration* Find(const std::string& name);
    static const OptionDeclaration* FindAlias(const std::string& alias);
    /// What --json gives JSON output for, as its help line lists it.
    static const char* const JsonOutputs;

private:
    // The first option `wanted` takes; none for an empty name (the "--" of the help).
    static const OptionDeclaration*
    FindWhere(const std::function<bool(const OptionDeclaration&)>& wanted,
              const std::string& spelled);
};

} // namespace Varneth::Tools::q5t
