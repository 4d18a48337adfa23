#pragma once
#include "SerialUSB/Usb.h"

#include <cstdint>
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
/// from Open to Close; a failed Open leaves nothing open.
class UsbLibusb : public Usb {
public:
    UsbLibusb(uint32_t vendorId, uint32_t productId);
    ~UsbLibusb() override;
    UsbLibusb(const UsbLibusb&) = delete;
    UsbLibusb& operator=(const UsbLibusb&) = delete;

    void Scan(uint16_t& count) override;
    void Open(uint16_t deviceNumber) override;
    void Close() override;
    void DeviceIo(uint8_t request, uint16_t value, uint16_t index, bool deviceToHost, uint8_t* data,
                  int16_t length) override;
    void DeviceIoSpecial(uint32_t ignored, uint8_t request, uint16_t value, uint16_t index,
                         bool deviceToHost, uint8_t* data, int16_t length) override;
    void Read(uint32_t pipe, uint8_t* buffer, uint32_t& length) override;
    void Write(uint32_t pipe, const uint8_t* buffer, uint32_t length) override;
    int32_t Abort(int16_t which) override;
    void GetSerialNumber(char* buffer, size_t size) override;

    /// libusb's error name and description of a status: "LIBUSB_ERROR_TIMEOUT: Operation
    /// timed out".
    static std::string StatusText(int status);

private:
    /// The open handle; fails with `label` when the device is not open.
    libusb_device_handle* Handle(const char* label) const;
    /// Throws the failure of `label` for a negative libusb status.
    static void Check(int status, const char* label);
    void OpenSequence(uint16_t deviceNumber);
    void Release();

    uint32_t vendorId_;
    uint32_t productId_;
    libusb_context* context_ = nullptr;
    libusb_device_handle* handle_ = nullptr;
    bool claimed_ = false;
};

} // namespace Varneth::DeviceDriver::Q5T::LowLevel
