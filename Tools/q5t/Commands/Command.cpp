// SPDX-License-Identifier: MIT
#include "Commands/Command.h"

#include "Commands/GlobalOptions.h"
#include "Commands/HelpText.h"
#include "Failures/HostError.h"

#include <algorithm>

#include <stdexcept>

namespace Varneth::Tools::q5t {

const OptionDeclaration* Command::FindOption(const std::string& name) const {
    for (const HelpSection& section : spec_.help) {
        for (const OptionDeclaration& option : section.options) {
            if (option.name == name) {
                return &option;
            }
        }
    }
    return nullptr;
}

std::string Command::Details() const {
    return HelpText::Sections(spec_.help);
}

void Command::RefuseJson(const CommandLine& line) const {
    if (line.WantsJson()) {
        std::string outputs = GlobalOptions::JsonOutputs;
        std::replace(outputs.begin(), outputs.end(), '\n', ' ');
        throw HostError(Name() + " has no JSON output (--json is for " + outputs + ")", ExitUsage);
    }
}

Command::Action Command::Prepare(const CommandLine&) const {
    throw std::logic_error("q5t " + Name() + " runs without the table");
}

Command::OfflineAction Command::PrepareOffline(const CommandLine&) const {
    throw std::logic_error("q5t " + Name() + " runs on the table");
}

} // namespace Varneth::Tools::q5t
