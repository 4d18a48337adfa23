// SPDX-License-Identifier: MIT
#pragma once
#include "Commands/Command.h"

namespace Varneth::Tools::q5t {

/// q5t calibrate: the instrument calibrated on the white tile.
class CalibrateCommand : public Command {
public:
    CalibrateCommand();
    Action Prepare(const CommandLine& line) const override;
};

} // namespace Varneth::Tools::q5t
