// SPDX-License-Identifier: MIT
#pragma once
#include "Utilities/Tools/SmartPointer.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Varneth::DeviceDriver::Q5T::LowLevel {

/// Access to the table's USB-serial converter: one device, vendor control requests and
/// synchronous bulk transfers on one input (0x81) and one output (0x02) pipe.
/// Every failure is a CommunicationException. Implementations: UsbLibusb (libusb-1.0),
/// UsbWin (WinUSB), SimulatedUsb (the simulated table); which one is linked decides.
///
/// The operations below are the contract, the same for every implementation; an
/// implementation provides the small steps of its own stack (the protected primitives), and
/// this class keeps the rules around them: an open device refuses a second Open, a failed
/// open sequence is released, Close aborts the three targets and releases, a bulk-in that
/// times out after some bytes delivers them. A failure names the implementation's
/// operation (for example "…::UsbLibusb::Open") in its trace.
class Usb {
public:
    virtual ~Usb();
    Usb(const Usb&) = delete;
    Usb& operator=(const Usb&) = delete;

    /// Bulk transfers wait at most this long.
    static constexpr uint32_t TransferTimeoutMs = 1000;
    static constexpr uint8_t EndpointOut = 0x02;
    static constexpr uint8_t EndpointIn = 0x81;

    /// Counts the present devices; none fails with "No device connected.", and `count` keeps
    /// its value.
    void Scan(uint16_t& count);
    /// Opens the n-th present device (0 = first) and runs the open sequence: configuration,
    /// interface 0, both bulk pipes with their halt cleared. No such device, or a device
    /// already open: "Unable to open device". A failed Open leaves nothing open.
    void Open(uint16_t deviceNumber);
    /// Aborts the device and both pipes, their results ignored, and releases the device;
    /// harmless when not open.
    void Close();
    /// One vendor control request (recipient device) without time-out; the buffer takes
    /// part only when length > 0. Labels "ClassOrVendorInRequest" / "ClassOrVendorOutRequest".
    void DeviceIo(uint8_t request, uint16_t value, uint16_t index, bool deviceToHost, uint8_t* data,
                  int16_t length);
    /// As DeviceIo; the leading argument is ignored.
    void DeviceIoSpecial(uint32_t ignored, uint8_t request, uint16_t value, uint16_t index,
                         bool deviceToHost, uint8_t* data, int16_t length);
    /// One bulk-in transfer of at most `length` bytes with a time-out of TransferTimeoutMs;
    /// `length` returns the bytes received (0 after a failure). Bytes that arrived before a
    /// time-out are handed on as a success. Label "ReadSync"; the pipe number is ignored.
    void Read(uint32_t pipe, uint8_t* buffer, uint32_t& length);
    /// One bulk-out transfer of the whole buffer with a time-out of TransferTimeoutMs.
    /// Label "WriteSync"; the pipe number is ignored.
    void Write(uint32_t pipe, const uint8_t* buffer, uint32_t length);
    /// 1: cancel transfers on the input pipe; 2: on the output pipe; 0: the device; any other
    /// value does nothing and returns 0. Returns the stack's status, 0 for success.
    int32_t Abort(int16_t which);
    /// The serial number string descriptor as 8-bit text, NUL-terminated, cut to fit `size`;
    /// empty when the device has none. Labels "GetDeviceDescriptor" / "GetStringDescriptor".
    void GetSerialNumber(char* buffer, size_t size);

    /// The implementation linked into this build, for the given vendor and product id.
    static Utilities::Tools::SmartPointer<Usb> Create(uint32_t vendorId, uint32_t productId);

    /// A status of the implementation's stack; Success is 0 for every stack.
    using Status = int64_t;
    static constexpr Status Success = 0;

protected:
    /// `className`: the implementation's qualified class name, which its operations'
    /// locations carry.
    explicit Usb(const char* className);

    // --- the primitives of an implementation ---------------------------------------------
    // Called only as the operations above say; none needs a lock of its own (one Usb is used
    // from one thread at a time).

    /// The number of present devices; fails "Unable to create device list" when the system
    /// cannot list them.
    virtual size_t CountDevices() = 0;
    /// The open sequence on device n, called only while no device is open. Fails as the
    /// failing step reports ("Unable to open device" when there is no device n); whatever
    /// it opened before a failure is left for ReleaseDevice.
    virtual void OpenDevice(uint16_t deviceNumber) = 0;
    /// Releases everything OpenDevice opened, also after a failed OpenDevice; never fails.
    virtual void ReleaseDevice() noexcept = 0;
    /// A device is open (OpenDevice ran, ReleaseDevice has not).
    virtual bool DeviceOpen() const = 0;
    /// Fails the operation `label` as the stack reports a device that is not open.
    [[noreturn]] virtual void ThrowNotOpen(const char* label) const = 0;
    /// Fails the operation `label` with the stack's description of a status.
    [[noreturn]] virtual void ThrowStatus(Status status, const char* label) const = 0;
    /// The status is the stack's time-out of a bulk transfer.
    virtual bool IsTimeout(Status status) const = 0;
    /// The vendor request on the open device; `data` is null when `length` is 0.
    virtual Status ControlTransfer(bool deviceToHost, uint8_t request, uint16_t value,
                                   uint16_t index, uint8_t* data, uint16_t length) = 0;
    /// One bulk-in transfer on the open device; `received` holds the bytes moved, also when
    /// the status is a failure.
    virtual Status BulkIn(uint8_t* buffer, uint32_t capacity, uint32_t& received) = 0;
    virtual Status BulkOut(const uint8_t* buffer, uint32_t length) = 0;
    /// Abort of target 0, 1 or 2, open or not (a closed device answers the stack's status
    /// for it).
    virtual int32_t AbortTarget(int16_t which) = 0;
    /// The serial number text of the open device, "" when it has none.
    virtual std::string SerialNumberText() = 0;

    /// "Unable to open device", located at the implementation's Open.
    [[noreturn]] void ThrowUnableToOpen() const;
    /// The implementation's qualified name of one of the operations above.
    std::string OperationName(const char* operation) const;

private:
    void RequireOpen(const char* label) const;
    void CheckStatus(Status status, const char* label) const;

    const char* className_;
};

} // namespace Varneth::DeviceDriver::Q5T::LowLevel

/// In an implementation's class: the declarations of its overrides of every primitive.
#define Q5_USB_PRIMITIVES                                                                          \
    size_t CountDevices() override;                                                                \
    void OpenDevice(uint16_t deviceNumber) override;                                               \
    void ReleaseDevice() noexcept override;                                                        \
    bool DeviceOpen() const override;                                                              \
    [[noreturn]] void ThrowNotOpen(const char* label) const override;                              \
    [[noreturn]] void ThrowStatus(Status status, const char* label) const override;                \
    bool IsTimeout(Status status) const override;                                                  \
    Status ControlTransfer(bool deviceToHost, uint8_t request, uint16_t value, uint16_t index,     \
                           uint8_t* data, uint16_t length) override;                               \
    Status BulkIn(uint8_t* buffer, uint32_t capacity, uint32_t& received) override;                \
    Status BulkOut(const uint8_t* buffer, uint32_t length) override;                               \
    int32_t AbortTarget(int16_t which) override;                                                   \
    std::string SerialNumberText() override;
