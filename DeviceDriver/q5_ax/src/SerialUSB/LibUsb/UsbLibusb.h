// SPDX-License-Identifier: MIT
#pragma once
#include "SerialUSB/Usb.h"

#include <cstdint>
#include <memory>
#include <string>

struct libusb_context;
struct libusb_device_handle;

namespace Varneth::DeviceDriver::Q5T::LowLevel {

/// The table's converter over libusb-1.0: device n is the n-th present device with the
/// vendor and product id given at construction. Opening detaches the kernel's serial driver
/// from interface 0 (it is given back on Close), selects configuration 1 unless active,
/// claims interface 0, checks that bulk endpoints 0x02 and 0x81 exist and clears their halt.
/// Control requests wait without time-out; bulk transfers wait at most 1000 ms, and a
/// bulk-in that times out after receiving some bytes reports those bytes, not a failure.
/// Failures carry libusb's error name and description. The object owns its libusb context
/// and device handle from Open to Close.
class UsbLibusb : public Usb {
public:
    UsbLibusb(uint32_t vendorId, uint32_t productId);
    ~UsbLibusb() override;

    /// libusb's error name and description of a status: "LIBUSB_ERROR_TIMEOUT: Operation
    /// timed out".
    static std::string StatusText(int status);

private:
    struct ContextDeleter {
        void operator()(libusb_context* context) const;
    };
    struct HandleCloser {
        void operator()(libusb_device_handle* handle) const;
    };

    Q5_USB_PRIMITIVES

    /// Throws the failure of `label` for a negative libusb status.
    void Check(int status, const char* label) const;

    uint32_t vendorId_;
    uint32_t productId_;
    // Declared in the order they are opened: the handle goes before its context.
    std::unique_ptr<libusb_context, ContextDeleter> context_;
    std::unique_ptr<libusb_device_handle, HandleCloser> handle_;
    bool claimed_ = false;
};

} // namespace Varneth::DeviceDriver::Q5T::LowLevel
