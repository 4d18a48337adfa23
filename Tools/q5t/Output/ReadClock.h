// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Table/HostLibrary.h"

#include <functional>

namespace Varneth::Tools::q5t {

/// The clock a read of a chart is timed by: on the simulated table the simulated world's
/// (whose time passes only while something in it waits, so that a read of minutes takes a
/// moment), the system's steady clock otherwise.
class ReadClock {
public:
    /// The simulated world's clock when `library` carries the simulator, else the system's.
    static ReadClock For(const Charts::HostLibrary& library);
    /// The system's steady clock.
    ReadClock();

    /// Seconds from some fixed start.
    double Seconds() const { return seconds_(); }
    /// Whether it is the simulated world's clock.
    bool Simulated() const { return simulated_; }

private:
    ReadClock(std::function<double()> seconds, bool simulated)
        : seconds_(std::move(seconds)), simulated_(simulated) {}

    std::function<double()> seconds_;
    bool simulated_ = false;
};

} // namespace Varneth::Tools::q5t
