// SPDX-License-Identifier: MIT
#pragma once
#include "SerialUSB/Usb.h"

#include <cstdint>
#include <string>

namespace q5sim {
class Converter;
enum class UsbStatus;
} // namespace q5sim

namespace Varneth::DeviceDriver::Q5T::LowLevel {

/// The converter of a simulated table (q5sim::World), reached as the real one is: device n is
/// table n of the world, present when plugged in and carrying the vendor and product id. The
/// converter is looked up on every call, so a world rebuilt under an open device leaves it failing,
/// not dangling. Failures carry the simulated converter's status text.
class SimulatedUsb : public Usb {
public:
    SimulatedUsb(uint32_t vendorId, uint32_t productId);
    ~SimulatedUsb() override;

private:
    Q5_USB_PRIMITIVES

    /// The open device's converter; fails with `label` when the world no longer has it.
    q5sim::Converter& Device(const char* label) const;
    /// Table `table` has a converter, plugged in, with the ids looked for.
    bool Present(size_t table) const;
    void Check(q5sim::UsbStatus status, const char* label) const;

    uint32_t vendorId_;
    uint32_t productId_;
    bool open_ = false;
    size_t table_ = 0;
};

} // namespace Varneth::DeviceDriver::Q5T::LowLevel
