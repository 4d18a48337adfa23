// SPDX-License-Identifier: MIT
// The Windows product's choice of USB implementation, made by linking this file.
#include "SerialUSB/Win32/UsbWin.h"

namespace Varneth::DeviceDriver::Q5T::LowLevel {

Utilities::Tools::SmartPointer<Usb> Usb::Create(uint32_t vendorId, uint32_t productId) {
    return Utilities::Tools::SmartPointer<Usb>(new Win32::UsbWin(vendorId, productId));
}

} // namespace Varneth::DeviceDriver::Q5T::LowLevel
