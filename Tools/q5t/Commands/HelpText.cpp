// SPDX-License-Identifier: MIT
#include "Commands/HelpText.h"

#include <algorithm>

namespace Varneth::Tools::q5t {

namespace {

std::string WithDefault(std::string help, const std::string& fallback) {
    static const std::string Placeholder = "{default}";
    for (std::size_t at = help.find(Placeholder); at != std::string::npos;
         at = help.find(Placeholder, at + fallback.size())) {
        help.replace(at, Placeholder.size(), fallback);
    }
    return help;
}

} // namespace

std::string HelpText::Option(const OptionDeclaration& option) {
    if (option.help.empty()) {
        return "";
    }
    std::string lead = "  --" + option.name;
    if (!option.metavar.empty()) {
        lead += " " + option.metavar;
    }
    if (!option.alias.empty()) {
        lead += ", " + option.alias;
    }
    const std::string indent(HelpColumn, ' ');
    std::string text;
    if (lead.size() <= HelpColumn) {
        lead.resize(std::max(HelpColumn, lead.size() + 2), ' ');
        text = lead;
    } else {
        text = lead + "\n" + indent;
    }
    const std::string help = WithDefault(option.help, option.fallback);
    for (const char c : help) {
        text += c;
        if (c == '\n') {
            text += indent;
        }
    }
    return text + "\n";
}

std::string HelpText::Sections(const std::vector<HelpSection>& sections) {
    std::string text;
    for (const HelpSection& section : sections) {
        text += section.text;
        for (const OptionDeclaration& option : section.options) {
            text += Option(option);
        }
    }
    return text;
}

} // namespace Varneth::Tools::q5t
