// SPDX-License-Identifier: MIT
#pragma once
#include "Commands/Command.h"

namespace Varneth::Tools::q5t {

/// `q5t sync-white FILE`: a new white base stored in the table, with care: the file
/// checked, the stored one shown beside it and saved first.
class SyncWhiteCommand : public Command {
public:
    SyncWhiteCommand();
    /// Reads and checks nothing yet: the file is read when the command runs, before the
    /// table is touched.
    Action Prepare(const CommandLine& line) const override;
};

} // namespace Varneth::Tools::q5t
