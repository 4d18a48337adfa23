// SPDX-License-Identifier: MIT
#pragma once
#include "Commands/Command.h"

namespace Varneth::Tools::q5t {

/// q5t devices: every table the library can reach, in the order "Q5TDeviceType" counts
/// them, with the serial number of its USB converter and where it is plugged in.
class DevicesCommand : public Command {
public:
    DevicesCommand();
    Action Prepare(const CommandLine& line) const override;
};

} // namespace Varneth::Tools::q5t
