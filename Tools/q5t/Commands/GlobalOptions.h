// SPDX-License-Identifier: MIT
#pragma once
#include "Commands/OptionSpec.h"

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
    static const OptionSpec* Find(const std::string& name);
    static const OptionSpec* FindAlias(const std::string& alias);
};

} // namespace Varneth::Tools::q5t
