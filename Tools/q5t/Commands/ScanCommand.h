// SPDX-License-Identifier: MIT
#pragma once
#include "Commands/Command.h"

namespace Varneth::Tools::q5t {

/// q5t scan X1 Y1 X2 Y2: one row of patches into a CGATS file and a PNG picture.
class ScanCommand : public Command {
public:
    ScanCommand();
    Action Prepare(const CommandLine& line) const override;
};

} // namespace Varneth::Tools::q5t
