// SPDX-License-Identifier: MIT
#pragma once
#include "Commands/Command.h"

namespace Varneth::Tools::q5t {

/// q5t measure: a spot reading where the head is or at --at X Y, averaged over --average N
/// readings: CIELAB, XYZ, the densities and, with --spectrum, the 36 spectral values.
class MeasureCommand : public Command {
public:
    MeasureCommand();
    Action Prepare(const CommandLine& line) const override;
};

} // namespace Varneth::Tools::q5t
