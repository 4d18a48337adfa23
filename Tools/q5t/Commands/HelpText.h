// SPDX-License-Identifier: MIT
#pragma once
#include "Commands/OptionDeclaration.h"

#include <string>
#include <vector>

namespace Varneth::Tools::q5t {

/// The lines q5t's help prints for options: the name, its short form and metavar from the
/// third column, the help from the 23rd ("  --unit mm|in|table  unit of ..."); a name wider
/// than the column has a line of its own, and the help follows on the next line.
class HelpText {
public:
    /// Where the help of every option begins.
    static constexpr std::size_t HelpColumn = 22;

    /// "  --name METAVAR, -a  help\n" and the help's further lines; nothing for an option
    /// without help.
    static std::string Option(const OptionDeclaration& option);
    /// Each section's text, then the lines of its options.
    static std::string Sections(const std::vector<HelpSection>& sections);
};

} // namespace Varneth::Tools::q5t
