// SPDX-License-Identifier: MIT
// The simulated table's choice of USB implementation, made by linking this file.
#include "SerialUSB/Simulated/SimulatedUsb.h"

namespace Varneth::DeviceDriver::Q5T::LowLevel {

Utilities::Tools::SmartPointer<Usb> Usb::Create(uint32_t vendorId, uint32_t productId) {
    return Utilities::Tools::SmartPointer<Usb>(new SimulatedUsb(vendorId, productId));
}

} // namespace Varneth::DeviceDriver::Q5T::LowLevel
