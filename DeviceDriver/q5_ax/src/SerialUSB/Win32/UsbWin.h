// SPDX-License-Identifier: MIT
#pragma once
#include "SerialUSB/Usb.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Varneth::DeviceDriver::Q5T::LowLevel::Win32 {

/// Throws the CommunicationException of a failed USB operation for a non-zero Windows
/// status (a GetLastError code), labelled with the step; returns at once for 0.
void ThrowIfUsbIoError(uint32_t status, const char* label);

/// The table's converter over WinUSB. Devices are the present interfaces of the device
/// interface class under which the table's WinUSB driver installation registers the
/// converter (the build's Q5T_USB_INTERFACE_GUID); the vendor and product id are kept but
/// not matched, since the class already names the device.
///
/// Opening takes the n-th present interface, lets WinUSB select its configuration and
/// interface 0, waits without time-out on control requests, binds bulk pipes 0x02 and 0x81
/// with a time-out of 1000 ms and resets both. A failed Open leaves nothing open. Bulk
/// transfers are synchronous; a bulk-in that times out after receiving some bytes reports
/// those bytes. Failures carry the status as 8 hexadecimal digits and the system's text.
/// Abort of target 1 or 2 aborts the transfers of that pipe; target 0 has no device-level
/// request under WinUSB. Abort's status is a Windows error code, non-zero when not open.
class UsbWin : public Usb {
public:
    UsbWin(uint32_t vendorId, uint32_t productId);
    ~UsbWin() override;

    /// The system's description of a status: "00000079: The semaphore timeout period has
    /// expired."; the code alone when the system has no text for it.
    static std::string StatusText(uint32_t status);

private:
    struct FileCloser {
        void operator()(void* file) const;
    };
    struct InterfaceFreer {
        void operator()(void* handle) const;
    };

    Q5_USB_PRIMITIVES

    void BindPipe(uint8_t endpoint, uint8_t endpointCount, const char* label);

    uint32_t vendorId_;
    uint32_t productId_;
    // Declared in the order they are opened: the WinUSB interface goes before its file.
    std::unique_ptr<void, FileCloser> file_;
    std::unique_ptr<void, InterfaceFreer> interface_;
};

} // namespace Varneth::DeviceDriver::Q5T::LowLevel::Win32
