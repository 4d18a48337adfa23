#pragma once
#include "Utilities/Tools/SmartPointer.h"

#include <cstddef>
#include <cstdint>

namespace Varneth::DeviceDriver::Q5T::LowLevel {

/// Access to the table's USB-serial converter: one device, vendor control requests and
/// synchronous bulk transfers on one input (0x81) and one output (0x02) pipe.
/// Every failure is a CommunicationException. Implementations: UsbLibusb (libusb-1.0),
/// UsbWin (WinUSB), SimulatedUsb (the simulated table); which one is linked decides.
class Usb {
public:
    virtual ~Usb();

    /// Counts the present devices; none fails with "No device connected.".
    virtual void Scan(uint16_t& count) = 0;
    /// Opens the n-th present device (0 = first) and runs the open sequence: configuration,
    /// interface 0, both bulk pipes with their halt cleared. No such device: "Unable to open
    /// device".
    virtual void Open(uint16_t deviceNumber) = 0;
    /// Aborts pending transfers and releases the device; harmless when not open.
    virtual void Close() = 0;
    /// One vendor control request (recipient device) without time-out; the buffer takes
    /// part only when length > 0.
    virtual void DeviceIo(uint8_t request, uint16_t value, uint16_t index, bool deviceToHost,
                          uint8_t* data, int16_t length) = 0;
    /// As DeviceIo; the leading argument is ignored.
    virtual void DeviceIoSpecial(uint32_t ignored, uint8_t request, uint16_t value, uint16_t index,
                                 bool deviceToHost, uint8_t* data, int16_t length) = 0;
    /// One bulk-in transfer of at most `length` bytes with a time-out of 1000 ms; `length`
    /// returns the bytes received. Bytes that arrived before a time-out are handed on.
    virtual void Read(uint32_t pipe, uint8_t* buffer, uint32_t& length) = 0;
    /// One bulk-out transfer of the whole buffer with a time-out of 1000 ms.
    virtual void Write(uint32_t pipe, const uint8_t* buffer, uint32_t length) = 0;
    /// 1: cancel transfers on the input pipe; 2: on the output pipe; 0: the device; any other
    /// value does nothing. Returns a status, 0 for success.
    virtual int32_t Abort(int16_t which) = 0;
    /// The serial number string descriptor as 8-bit text, NUL-terminated, cut to fit `size`;
    /// empty when the device has none.
    virtual void GetSerialNumber(char* buffer, size_t size) = 0;

    /// The implementation linked into this build, for the given vendor and product id.
    static Utilities::Tools::SmartPointer<Usb> Create(uint32_t vendorId, uint32_t productId);
};

} // namespace Varneth::DeviceDriver::Q5T::LowLevel
