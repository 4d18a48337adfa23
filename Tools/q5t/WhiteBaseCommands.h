// SPDX-License-Identifier: MIT
#pragma once
#include "TableCommands.h"

namespace Varneth::Tools::q5t {

/// `q5t sync-white FILE` and `q5t white show`: the table's white base, stored with care.
class WhiteBaseCommands {
public:
    static const TableCommands::Description& SyncDescription();
    static const TableCommands::Description& WhiteDescription();
    /// Reads and checks nothing yet: the file is read when the command runs, before the
    /// table is touched.
    static TableCommands::Action PrepareSync(const CommandLine& line);
    static TableCommands::Action PrepareWhite(const CommandLine& line);
};

} // namespace Varneth::Tools::q5t
