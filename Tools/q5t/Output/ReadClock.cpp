// SPDX-License-Identifier: MIT
#include "Output/ReadClock.h"

#include "Table/SimulatorControl.h"

#include <chrono>
#include <memory>

namespace Varneth::Tools::q5t {

ReadClock::ReadClock()
    : seconds_([] {
          return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
              .count();
      }) {}

ReadClock ReadClock::For(const Charts::HostLibrary& library) {
    if (!SimulatorControl::IsAvailable(library)) {
        return ReadClock();
    }
    const auto simulator = std::make_shared<SimulatorControl>(library);
    return ReadClock([simulator] { return static_cast<double>(simulator->NowUs()) / 1e6; }, true);
}

} // namespace Varneth::Tools::q5t
