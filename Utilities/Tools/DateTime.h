// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

namespace Varneth::Utilities::Tools {

/// One calendar time: seconds since 1970-01-01 00:00 UTC, read from the library's Clock.
class DateTime {
public:
    /// Reads the clock.
    DateTime();
    /// Reads the clock again.
    void Update();
    uint32_t GetTime() const { return time_; }

private:
    uint32_t time_;
};

} // namespace Varneth::Utilities::Tools
