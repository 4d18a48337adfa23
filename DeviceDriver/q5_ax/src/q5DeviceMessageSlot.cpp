// SPDX-License-Identifier: MIT
#include "q5DeviceMessageSlot.h"

#include "ostrel.h"

#include <algorithm>
#include <utility>

namespace Varneth::DeviceDriver::Q5T {

using Utilities::Tools::RecursiveMutexLock;

q5DeviceMessageSlot& q5DeviceMessageSlot::Process() {
    static q5DeviceMessageSlot slot;
    return slot;
}

void q5DeviceMessageSlot::Publish(int message, const char* text) {
    if (message != OSTREL_MESSAGE_UNPLUGGED || !text)
        return;
    RecursiveMutexLock lock(mutex_);
    if (std::find(gone_.begin(), gone_.end(), text) != gone_.end())
        return;
    try {
        if (gone_.size() < Capacity)
            gone_.emplace_back(text);
        else
            overflowed_ = true;
    } catch (...) {
        // Out of memory on the instrument SDK's thread: treat the text as one dropped.
        overflowed_ = true;
    }
}

bool q5DeviceMessageSlot::TakeGone(const std::string& serialNumber) {
    std::vector<std::string> gone;
    bool overflowed = false;
    {
        RecursiveMutexLock lock(mutex_);
        gone.swap(gone_);
        overflowed = std::exchange(overflowed_, false);
    }
    return overflowed || std::find(gone.begin(), gone.end(), serialNumber) != gone.end();
}

} // namespace Varneth::DeviceDriver::Q5T
