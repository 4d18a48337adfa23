// SPDX-License-Identifier: MIT
// The operating system's clock, for the product.
#include "Utilities/Tools/Clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace Varneth::Utilities::Tools {

uint32_t Clock::TickCount() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void Clock::Sleep(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

uint32_t Clock::CalendarTime() {
    return static_cast<uint32_t>(std::time(nullptr));
}

} // namespace Varneth::Utilities::Tools
