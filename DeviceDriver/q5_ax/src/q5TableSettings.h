// SPDX-License-Identifier: MIT
#pragma once
// Fixed values the table's controller and this library must agree on. The simulated
// controller reads the same header, so the two cannot drift apart.
#include <cstdint>

namespace Varneth::DeviceDriver::Q5T::Settings {

/// USB ids of the table's USB-serial converter, chosen when the library is configured.
#if defined(Q5T_USB_VENDOR_ID) && defined(Q5T_USB_PRODUCT_ID)
constexpr uint32_t UsbVendorId = Q5T_USB_VENDOR_ID;
constexpr uint32_t UsbProductId = Q5T_USB_PRODUCT_ID;
#endif

/// The identifiers the controller compares before it lets a flash block be written, one
/// per block, each sent as six decimal digits.
constexpr uint32_t UnlockIdentifiers[3] = {314159, 271828, 161803};
constexpr uint32_t UnlockIdentifierDigits = 6;

} // namespace Varneth::DeviceDriver::Q5T::Settings
