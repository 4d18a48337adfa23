// SPDX-License-Identifier: MIT
#pragma once
#include "CommandLine.h"
#include "Commands/OptionDeclaration.h"
#include "Output/Console.h"
#include "Table/TableSession.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Varneth::Tools::q5t {

/// What a prepared command works with once the library is loaded. A command's header
/// brings it, and the command line, whole.
struct CommandContext {
    HostLibrary& library;
    TableSession& session;
    Console& console;
    const CommandLine& line;
};

/// What a command declares about itself: its name, its help and its options, which are
/// what it accepts besides the global ones (GlobalOptions).
struct CommandSpec {
    CommandSpec(std::string name, std::string usage, std::string summary,
                std::vector<HelpSection> help, bool choosesTable = true, bool usesTable = true)
        : name(std::move(name)), usage(std::move(usage)), summary(std::move(summary)),
          help(std::move(help)), choosesTable(choosesTable), usesTable(usesTable) {}

    std::string name;
    std::string usage;   ///< arguments and options after the name
    std::string summary; ///< one line for the overview
    /// The rest of its --help, with the lines of its options; every option it takes is in
    /// one of the sections, also one the help does not list (OptionDeclaration::help empty).
    std::vector<HelpSection> help;
    /// Whether --device and --serial pick the table before the command runs; a command
    /// that goes through the tables itself says no.
    bool choosesTable = true;
    bool usesTable = true; ///< false: runs without loading the library (PrepareOffline)
};

/// One of q5t's commands. Preparing one checks its arguments without touching the library,
/// so that a bad command line never moves the table; what it returns runs the command.
class Command {
public:
    using Action = std::function<void(CommandContext&)>;
    using OfflineAction = std::function<void(Console&)>;

    explicit Command(CommandSpec spec) : spec_(std::move(spec)) {}
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;
    virtual ~Command() = default;

    const CommandSpec& Spec() const { return spec_; }
    const std::string& Name() const { return spec_.name; }
    /// Its own option of that name; null when it has none.
    const OptionDeclaration* FindOption(const std::string& name) const;
    /// Its --help between the usage line and the global options.
    std::string Details() const;

    /// For a command that uses the table. Throws HostError (ExitUsage) for bad arguments.
    virtual Action Prepare(const CommandLine& line) const;
    /// For one that does not (CommandSpec::usesTable false). Throws HostError (ExitUsage)
    /// for bad arguments.
    virtual OfflineAction PrepareOffline(const CommandLine& line) const;

protected:
    /// For a command whose results are files and lines, not JSON: --json is refused
    /// (HostError, ExitUsage) rather than ignored.
    void RefuseJson(const CommandLine& line) const;

private:
    CommandSpec spec_;
};

} // namespace Varneth::Tools::q5t
