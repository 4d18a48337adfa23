// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

namespace Varneth::DeviceDriver::Generic {

/// Receiver of messages from a device.
class EventListener {
public:
    virtual ~EventListener();
    virtual void MessageFromDevice(int32_t a, int32_t b) = 0;
};

} // namespace Varneth::DeviceDriver::Generic
