// SPDX-License-Identifier: MIT
#pragma once
#include <map>
#include <string>
#include <vector>

namespace Varneth::Tools::q5t {

class Command;

/// q5t's command line: the subcommand, its positional arguments, and the options, which
/// may stand anywhere. "--name value" and "--name=value" both work; an argument that looks
/// like a negative number ("-12.5") is positional, and so is everything after "--". An
/// option of several values takes the arguments that follow it. The options and how many
/// values each takes are those the commands and GlobalOptions declare (CommandTable).
class CommandLine {
public:
    /// Throws HostError (ExitUsage) for an unknown option or an option without its value.
    static CommandLine Parse(const std::vector<std::string>& args);

    /// Keeps the line to `command`, the one it names: throws HostError (ExitUsage) for an
    /// option that is neither the command's nor a global one, naming both; from then on
    /// Value gives the defaults `command` declares.
    void AcceptFor(const class Command& command);

    const std::string& Command() const { return command_; }
    const std::vector<std::string>& Positionals() const { return positionals_; }
    bool Has(const std::string& option) const { return options_.count(option) != 0; }
    /// The option's value, or `fallback` when it was not given.
    std::string Value(const std::string& option, const std::string& fallback) const;
    /// The option's value, or the default the command (AcceptFor) or GlobalOptions declares
    /// for it. Throws std::logic_error for an option the command does not declare.
    std::string Value(const std::string& option) const;
    /// Every value the option was given, in order: all of a several-value option
    /// ("--at X Y", "--corners A B C"), each of a repeatable one ("--option K=V"); empty
    /// when it was not given.
    std::vector<std::string> Values(const std::string& option) const;
    bool WantsHelp() const { return Has("help"); }
    /// Output as one JSON object instead of text.
    bool WantsJson() const { return Has("json"); }

    /// Throws HostError (ExitUsage) unless there are exactly `count` positionals.
    void ExpectPositionals(std::size_t count, const std::string& usage) const;

private:
    /// Takes the long option at `args[i]` and its values; returns the index of its last
    /// argument.
    std::size_t TakeOption(const std::vector<std::string>& args, std::size_t i);
    void Store(const std::string& name, const std::vector<std::string>& values, bool repeatable);

    std::string command_;
    std::vector<std::string> positionals_;
    std::map<std::string, std::vector<std::string>> options_;
    std::vector<std::string> given_; ///< the options' names, in the order they came
    const class Command* accepted_ = nullptr;
};

} // namespace Varneth::Tools::q5t
