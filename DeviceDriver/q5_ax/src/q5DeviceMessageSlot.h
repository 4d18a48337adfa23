// SPDX-License-Identifier: MIT
#pragma once
#include "Utilities/Tools/RecursiveMutex.h"

#include <string>
#include <vector>

namespace Varneth::DeviceDriver::Q5T {

/// Where the device-message dispatch leaves what the host's thread acts on. The dispatch
/// runs on the instrument SDK's thread at any moment, also while the host's thread replaces
/// the table or the SDK object, so it touches nothing but this slot; the slot has a small
/// lock of its own, held only to copy a text in or out, never while calling anyone.
class q5DeviceMessageSlot {
public:
    /// The process's slot. Whoever unloads the instrument SDK at exit must have made the
    /// slot first, so that it is destroyed after the instrument SDK has stopped sending.
    static q5DeviceMessageSlot& Process();

    q5DeviceMessageSlot() = default;
    q5DeviceMessageSlot(const q5DeviceMessageSlot&) = delete;
    q5DeviceMessageSlot& operator=(const q5DeviceMessageSlot&) = delete;

    /// Any thread; never throws. Keeps the text of message 1 (the instrument of that serial number
    /// went away); other messages and a null text concern only the host's handler.
    void Publish(int message, const char* text);
    /// The host's thread: whether message 1 named this serial number since the last call,
    /// forgetting every kept message. True also when more distinct texts came than the slot
    /// keeps, since the one asked for may have been among those dropped.
    bool TakeGone(const std::string& serialNumber);

    /// Distinct texts kept between two calls of the host; a flood beyond it is not stored.
    static constexpr size_t Capacity = 16;

private:
    Utilities::Tools::RecursiveMutex mutex_;
    std::vector<std::string> gone_;
    bool overflowed_ = false;
};

} // namespace Varneth::DeviceDriver::Q5T
