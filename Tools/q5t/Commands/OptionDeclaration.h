// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace Varneth::Tools::q5t {

/// One option as data: the command line parses it by its arity, the command reads its value
/// or its default, and the help, the man page and the bash completion show it by its
/// metavar and help.
struct OptionDeclaration {
    OptionDeclaration(std::string name, int arity, std::string metavar, std::string fallback,
                      std::string help, std::string alias = "", bool repeatable = false)
        : name(std::move(name)), arity(arity), metavar(std::move(metavar)),
          fallback(std::move(fallback)), help(std::move(help)), alias(std::move(alias)),
          repeatable(repeatable) {}

    std::string name;     ///< without the dashes: "unit"
    int arity = 0;        ///< how many arguments follow it ("--at X Y": 2)
    std::string metavar;  ///< what the help shows after the name: "FILE", "X Y", "mm|in|table"
    std::string fallback; ///< the value when it is not given; empty for none
    /// Its lines in the help, without their indent, "\n" between them; "{default}" stands
    /// for `fallback`. Empty: no line of its own (the usage line shows it).
    std::string help;
    std::string alias;       ///< a short form, "-q"; empty for none
    bool repeatable = false; ///< given again, it adds its values instead of replacing them
};

/// A part of a help text: its prose, then the lines of its options.
struct HelpSection {
    std::string text; ///< whole lines, each ending in "\n"; may be empty
    std::vector<OptionDeclaration> options;
};

} // namespace Varneth::Tools::q5t
