#pragma once
#include "TableCommands.h"

namespace Varneth::Tools::q5t {

/// q5t layout TARGET: lays a target's patches out on a sheet and writes the layout file
/// and the printable picture beside it. Needs no table.
class LayoutCommand {
public:
    static TableCommands::Description Describe();
    /// Throws HostError (ExitUsage) for bad arguments.
    static TableCommands::OfflineAction Prepare(const CommandLine& line);
};

} // namespace Varneth::Tools::q5t
