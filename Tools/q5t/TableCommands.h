// SPDX-License-Identifier: MIT
#pragma once
#include "CommandLine.h"
#include "Commands/Command.h"
#include "TableSession.h"

#include <string>

namespace Varneth::Tools::q5t {

/// The chart commands' descriptions, until they are Commands of their own.
class TableCommands {
public:
    using Action = Command::Action;
    using OfflineAction = Command::OfflineAction;

    struct Description {
        std::string name;
        std::string usage;
        std::string summary;
        std::string details;
        bool choosesTable = true;
        bool usesTable = true;
    };
};

} // namespace Varneth::Tools::q5t
