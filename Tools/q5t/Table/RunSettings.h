// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Table/HostLibrary.h"
#include "CommandLine.h"
#include "Table/TableSession.h"

#include <string>
#include <utility>
#include <vector>

namespace Varneth::Tools::q5t {

/// The options every command takes that set the library up for the run before the command
/// starts: --sim-tables N (the simulated world), --device N or --serial S (which table),
/// --option KEY=VALUE (settings, in the order given). A real table keeps such settings only
/// while q5t runs.
class RunSettings {
public:
    /// Checks the options of `line` without touching the library; throws HostError
    /// (ExitUsage) for a bad one.
    static RunSettings FromLine(const CommandLine& line);

    /// Builds the simulated world of --sim-tables afresh, before anything else shapes it
    /// or opens a table in it; nothing without the option. Throws HostError (ExitUsage)
    /// when the library is not the simulated-table build.
    void ResetWorld(HostLibrary& library) const;
    /// Applies the others in this order: the library-wide options that govern opening a
    /// table, the table (unless `chooseTable` is false: the command picks its tables
    /// itself), then the other options.
    void Apply(HostLibrary& library, TableSession& session, bool chooseTable) const;

    /// The table asked for: 0 for the library's default (the first).
    int Device() const { return device_; }
    const std::string& Serial() const { return serial_; }

private:
    int simulatedTables_ = 0;
    int device_ = 0;
    std::string serial_;
    std::vector<std::pair<std::string, std::string>> options_;
};

} // namespace Varneth::Tools::q5t
