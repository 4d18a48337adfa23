// SPDX-License-Identifier: MIT
// The product's choice of USB implementation, made by linking this file.
#include "SerialUSB/LibUsb/UsbLibusb.h"

namespace Varneth::DeviceDriver::Q5T::LowLevel {

Utilities::Tools::SmartPointer<Usb> Usb::Create(uint32_t vendorId, uint32_t productId) {
    return Utilities::Tools::SmartPointer<Usb>(new UsbLibusb(vendorId, productId));
}

} // namespace Varneth::DeviceDriver::Q5T::LowLevel
