// SPDX-License-Identifier: MIT
#pragma once
// The one way this library swallows a failure: a clean-up that runs where no failure can be
// reported (a destructor) or where another failure is already on its way and is the one to
// report. Every caller says, beside the call, why losing this failure is right.

namespace Varneth::Utilities::Tools {

/// Runs `cleanUp`; whatever it throws is dropped.
template <class CleanUp>
void BestEffort(CleanUp&& cleanUp) noexcept {
    try {
        cleanUp();
    } catch (...) {
    }
}

} // namespace Varneth::Utilities::Tools
