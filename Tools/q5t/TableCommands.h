// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Table/HostLibrary.h"
#include "CommandLine.h"
#include "Console.h"
#include "TableSession.h"

#include <functional>
#include <string>
#include <vector>

namespace Varneth::Tools::q5t {

/// What a prepared command works with once the library is loaded.
struct CommandContext {
    HostLibrary& library;
    TableSession& session;
    Console& console;
    const CommandLine& line;
};

/// q5t's subcommands. Preparing one checks its arguments without touching the library,
/// so that a bad command line never moves the table.
class TableCommands {
public:
    using Action = std::function<void(CommandContext&)>;

    struct Description {
        std::string name;
        std::string usage;   ///< arguments and options after the name
        std::string summary; ///< one line for the overview
        std::string details; ///< the rest of the command's --help
        /// Whether --device and --serial pick the table before the command runs; a command
        /// that goes through the tables itself says no.
        bool choosesTable = true;
        bool usesTable = true; ///< false: runs without loading the library (PrepareOffline)
    };

    static const std::vector<Description>& Descriptions();
    /// Null when there is no such command.
    static const Description* Find(const std::string& name);
    /// Checks the arguments of `line`'s command and returns what runs it. Throws HostError
    /// (ExitUsage) for an unknown command or bad arguments.
    static Action Prepare(const CommandLine& line);

    /// What runs a command that needs no table (Description::usesTable false).
    using OfflineAction = std::function<void(Console&)>;
    /// Checks the arguments of such a command and returns what runs it. Throws HostError
    /// (ExitUsage) for bad arguments.
    static OfflineAction PrepareOffline(const CommandLine& line);
};

} // namespace Varneth::Tools::q5t
