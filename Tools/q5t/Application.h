// SPDX-License-Identifier: MIT
#pragma once
#include "Output/Console.h"

#include <string>
#include <vector>

namespace Varneth::Tools::q5t {

class CallError;
class Command;
class CommandLine;
struct CommandContext;

/// q5t: one command line, one run. It loads the driver library by path, as any host does,
/// runs one subcommand through the library's C functions and unloads it again.
class Application {
public:
    /// `executableDir` is the folder of the q5t executable: the default libraries are found
    /// relative to it.
    Application(std::string executableDir, Console console)
        : executableDir_(std::move(executableDir)), console_(console) {}

    /// Runs one command line (without the program's name) and returns the exit code
    /// (ExitCode). Prints results to the console's `out`, errors to its `err`.
    int Run(const std::vector<std::string>& args);

    /// The library q5t loads without --library: the simulated-table build, or with `usb`
    /// the real-USB build, in the build tree or where the installation put it.
    std::string DefaultLibrary(bool usb) const;

    /// q5t's own version, "1.1.0".
    static const char* Version();

private:
    std::string ChosenLibrary(const CommandLine& line) const;
    int PrintVersion(const CommandLine& line, const Console& console) const;
    void PrintOverview(const Console& console) const;
    /// The help of `command`, the one `name` names; false when there is none (null).
    bool PrintCommandHelp(const Command* command, const std::string& name,
                          const Console& console) const;
    /// Runs `command` (null: none of that name) on the table of the library `line` chooses.
    /// Returns the exit code of a failed call or an interrupt; throws other failures.
    int RunOnTable(const Command* command, const CommandLine& line, Console& console) const;
    void ReportFailure(const CallError& error, CommandContext& context) const;

    std::string executableDir_;
    Console console_;
};

} // namespace Varneth::Tools::q5t
