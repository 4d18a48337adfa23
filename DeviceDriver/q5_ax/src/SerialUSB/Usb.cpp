#include "SerialUSB/Usb.h"

namespace Varneth::DeviceDriver::Q5T::LowLevel {

Usb::~Usb() = default;

} // namespace Varneth::DeviceDriver::Q5T::LowLevel
