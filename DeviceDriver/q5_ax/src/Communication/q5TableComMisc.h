// SPDX-License-Identifier: MIT
#pragma once
#include "Communication/q5TableCommunication.h"

namespace Varneth::DeviceDriver::Q5T::Communication {

/// Auxiliary functions: the current interrupt and current sense, the electrostatic foil and
/// its button, and the controller's reset.
class q5TableComMisc : public q5TableCommunication {
public:
    using q5TableCommunication::q5TableCommunication;
    ~q5TableComMisc() override;

    void Q5CurrentInterrupt(bool on);
    bool WasQ5CurrentMeasured();
    void ElectrostaticFoil(bool on);
    void ElectrostaticFoilButton(bool on);
    bool IsElectrostaticFoilEnabled();
    bool IsElectrostaticFoilButtonEnabled();
    /// With `wait`, pauses 1000 ms afterwards so the controller can restart.
    void Reset(bool wait);
};

} // namespace Varneth::DeviceDriver::Q5T::Communication
