#pragma once
#include "SerialUSB/Usb.h"

#include <cstdint>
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
class UsbWin : public Usb {
public:
    UsbWin(uint32_t vendorId, uint32_t productId);
    ~UsbWin() override;
    UsbWin(const UsbWin&) = delete;
    UsbWin& operator=(const UsbWin&) = delete;

    void Scan(uint16_t& count) override;
    void Open(uint16_t deviceNumber) override;
    void Close() override;
    void DeviceIo(uint8_t request, uint16_t value, uint16_t index, bool deviceToHost, uint8_t* data,
                  int16_t length) override;
    void DeviceIoSpecial(uint32_t ignored, uint8_t request, uint16_t value, uint16_t index,
                         bool deviceToHost, uint8_t* data, int16_t length) override;
    void Read(uint32_t pipe, uint8_t* buffer, uint32_t& length) override;
    void Write(uint32_t pipe, const uint8_t* buffer, uint32_t length) override;
    /// 1 and 2 abort the transfers of the input and output pipe; 0 has no device-level
    /// request under WinUSB. The status is a Windows error code, non-zero when not open.
    int32_t Abort(int16_t which) override;
    void GetSerialNumber(char* buffer, size_t size) override;

    /// The system's description of a status: "00000079: The semaphore timeout period has
    /// expired."; the code alone when the system has no text for it.
    static std::string StatusText(uint32_t status);

private:
    /// The WinUSB handle of the open device; fails with `label` when the device is not open.
    void* Interface(const char* label) const;
    void OpenSequence(uint16_t deviceNumber);
    void BindPipe(uint8_t endpoint, uint8_t endpointCount, const char* label);
    void Release();

    uint32_t vendorId_;
    uint32_t productId_;
    void* file_ = nullptr;
    void* interface_ = nullptr;
};

} // namespace Varneth::DeviceDriver::Q5T::LowLevel::Win32
