// SPDX-License-Identifier: MIT
#include "SerialUSB/Usb.h"

#include "SerialUSB/UsbIoError.h"
#include "Utilities/Exceptions/Guard.h"
#include "q5TableExceptions.h"
#include "q5table.h"

#include <algorithm>
#include <climits>

namespace Varneth::DeviceDriver::Q5T::LowLevel {

// Each operation's location names the implementation's operation, as a host reading a
// trace knows the stack by it: the name is the implementation's, known only at run time.
#define Q5_USB_TRY try {
#define Q5_USB_CATCH(operation)                                                                    \
    }                                                                                              \
    catch (...) {                                                                                  \
        ::Varneth::Utilities::Exceptions::RethrowWithLocation(OperationName(operation).c_str(),    \
                                                              __FILE__, __LINE__);                 \
    }

using Utilities::Exceptions::MakeLocation;

Usb::Usb(const char* className) : className_(className) {}

Usb::~Usb() = default;

std::string Usb::OperationName(const char* operation) const {
    return std::string(className_) + "::" + operation;
}

void Usb::ThrowUnableToOpen() const {
    throw CommunicationException(Q5_MESSAGE_UNABLE_TO_OPEN_DEVICE,
                                 MakeLocation("", OperationName("Open"), __FILE__, __LINE__));
}

void Usb::RequireOpen(const char* label) const {
    if (!DeviceOpen())
        ThrowNotOpen(label);
}

void Usb::CheckStatus(Status status, const char* label) const {
    if (status != Success)
        ThrowStatus(status, label);
}

void Usb::Scan(uint16_t& count) {
    Q5_USB_TRY
    const size_t found = CountDevices();
    if (found == 0)
        throw CommunicationException(Q5_MESSAGE_NO_DEVICE_CONNECTED,
                                     MakeLocation("", OperationName("Scan"), __FILE__, __LINE__));
    count = static_cast<uint16_t>(std::min<size_t>(found, UINT16_MAX));
    Q5_USB_CATCH("Scan")
}

void Usb::Open(uint16_t deviceNumber) {
    Q5_USB_TRY
    if (DeviceOpen())
        ThrowUnableToOpen();
    try {
        OpenDevice(deviceNumber);
    } catch (...) {
        // A half-open device would refuse the next Open and keep the device from others.
        ReleaseDevice();
        throw;
    }
    Q5_USB_CATCH("Open")
}

void Usb::Close() {
    Q5_USB_TRY
    for (int16_t which : {0, 1, 2})
        Abort(which);
    ReleaseDevice();
    Q5_USB_CATCH("Close")
}

void Usb::DeviceIo(uint8_t request, uint16_t value, uint16_t index, bool deviceToHost,
                   uint8_t* data, int16_t length) {
    Q5_USB_TRY
    const char* label = deviceToHost ? "ClassOrVendorInRequest" : "ClassOrVendorOutRequest";
    RequireOpen(label);
    const uint16_t size = length > 0 ? static_cast<uint16_t>(length) : 0;
    CheckStatus(ControlTransfer(deviceToHost, request, value, index, size ? data : nullptr, size),
                label);
    Q5_USB_CATCH("DeviceIo")
}

void Usb::DeviceIoSpecial(uint32_t, uint8_t request, uint16_t value, uint16_t index,
                          bool deviceToHost, uint8_t* data, int16_t length) {
    Q5_USB_TRY
    DeviceIo(request, value, index, deviceToHost, data, length);
    Q5_USB_CATCH("DeviceIoSpecial")
}

void Usb::Read(uint32_t, uint8_t* buffer, uint32_t& length) {
    Q5_USB_TRY
    const uint32_t capacity = length;
    length = 0;
    RequireOpen("ReadSync");
    uint32_t received = 0;
    const Status status = BulkIn(buffer, capacity, received);
    // Bytes that came before a time-out are the device's answer, not a failure.
    if (!(IsTimeout(status) && received > 0))
        CheckStatus(status, "ReadSync");
    length = received;
    Q5_USB_CATCH("Read")
}

void Usb::Write(uint32_t, const uint8_t* buffer, uint32_t length) {
    Q5_USB_TRY
    RequireOpen("WriteSync");
    CheckStatus(BulkOut(buffer, length), "WriteSync");
    Q5_USB_CATCH("Write")
}

int32_t Usb::Abort(int16_t which) {
    Q5_USB_TRY
    if (which < 0 || which > 2)
        return 0;
    return AbortTarget(which);
    Q5_USB_CATCH("Abort")
}

void Usb::GetSerialNumber(char* buffer, size_t size) {
    Q5_USB_TRY
    RequireOpen("GetDeviceDescriptor");
    CopyText(SerialNumberText(), buffer, size);
    Q5_USB_CATCH("GetSerialNumber")
}

} // namespace Varneth::DeviceDriver::Q5T::LowLevel
