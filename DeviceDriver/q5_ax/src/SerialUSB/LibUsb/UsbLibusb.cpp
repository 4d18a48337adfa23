// SPDX-License-Identifier: MIT
#include "SerialUSB/LibUsb/UsbLibusb.h"

#include "SerialUSB/UsbIoError.h"
#include "Utilities/Exceptions/Guard.h"
#include "q5TableExceptions.h"
#include "q5table.h"

#include <libusb.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

namespace Varneth::DeviceDriver::Q5T::LowLevel {

using Utilities::Exceptions::MakeLocation;

namespace {

// Control requests wait as long as the device takes (0 is libusb's "no time-out").
constexpr unsigned ControlTimeout = 0;
constexpr int Interface = 0;
constexpr const char* ClassName = "Varneth::DeviceDriver::Q5T::LowLevel::UsbLibusb";
constexpr int ConfigurationValue = 1;

struct DeviceListDeleter {
    void operator()(libusb_device** list) const { libusb_free_device_list(list, 1); }
};
using DeviceList = std::unique_ptr<libusb_device*, DeviceListDeleter>;

struct ConfigDeleter {
    void operator()(libusb_config_descriptor* config) const {
        libusb_free_config_descriptor(config);
    }
};

// The implementation's operations are named at run time (Usb::OperationName): their
// locations are made here rather than by Q5_HERE.
[[noreturn]] void ThrowNoList(const std::string& operation) {
    throw CommunicationException(Q5_MESSAGE_NO_DEVICE_LIST,
                                 MakeLocation("", operation, __FILE__, __LINE__));
}

libusb_context* NewContext(const std::string& operation) {
    libusb_context* context = nullptr;
    if (libusb_init(&context) != LIBUSB_SUCCESS)
        ThrowNoList(operation);
    return context;
}

/// The present devices with the ids, in the order the system lists them.
std::vector<libusb_device*> Matching(libusb_device** list, ssize_t count, uint32_t vendorId,
                                     uint32_t productId) {
    std::vector<libusb_device*> found;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor d{};
        if (libusb_get_device_descriptor(list[i], &d) == LIBUSB_SUCCESS && d.idVendor == vendorId &&
            d.idProduct == productId)
            found.push_back(list[i]);
    }
    return found;
}

bool HasEndpoint(const libusb_config_descriptor& config, uint8_t address) {
    for (int i = 0; i < config.bNumInterfaces; ++i) {
        const libusb_interface& interface = config.interface[i];
        for (int a = 0; a < interface.num_altsetting; ++a) {
            const libusb_interface_descriptor& setting = interface.altsetting[a];
            if (setting.bInterfaceNumber != Interface)
                continue;
            for (int e = 0; e < setting.bNumEndpoints; ++e) {
                const libusb_endpoint_descriptor& endpoint = setting.endpoint[e];
                if (endpoint.bEndpointAddress == address &&
                    (endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) ==
                        LIBUSB_TRANSFER_TYPE_BULK)
                    return true;
            }
        }
    }
    return false;
}

} // namespace

void UsbLibusb::ContextDeleter::operator()(libusb_context* context) const {
    libusb_exit(context);
}

void UsbLibusb::HandleCloser::operator()(libusb_device_handle* handle) const {
    libusb_close(handle);
}

UsbLibusb::UsbLibusb(uint32_t vendorId, uint32_t productId)
    : Usb(ClassName), vendorId_(vendorId), productId_(productId) {}

UsbLibusb::~UsbLibusb() {
    // The interface goes back to the kernel's driver before the handle closes.
    ReleaseDevice();
}

std::string UsbLibusb::StatusText(int status) {
    return std::string(libusb_error_name(status)) + ": " + libusb_strerror(status);
}

void UsbLibusb::Check(int status, const char* label) const {
    if (status < 0)
        ThrowStatus(status, label);
}

void UsbLibusb::ThrowStatus(Status status, const char* label) const {
    ThrowUsbIoError(label, StatusText(static_cast<int>(status)));
}

void UsbLibusb::ThrowNotOpen(const char* label) const {
    ThrowUsbIoError(label, StatusText(LIBUSB_ERROR_NO_DEVICE) + " (device not open)");
}

bool UsbLibusb::IsTimeout(Status status) const {
    return status == LIBUSB_ERROR_TIMEOUT;
}

size_t UsbLibusb::CountDevices() {
    const std::string name = OperationName("Scan");
    const std::unique_ptr<libusb_context, ContextDeleter> context(NewContext(name));
    libusb_device** raw = nullptr;
    const ssize_t n = libusb_get_device_list(context.get(), &raw);
    if (n < 0)
        ThrowNoList(name);
    DeviceList list(raw);
    return Matching(list.get(), n, vendorId_, productId_).size();
}

void UsbLibusb::OpenDevice(uint16_t deviceNumber) {
    const std::string name = OperationName("Open");
    context_.reset(NewContext(name));
    libusb_device** raw = nullptr;
    const ssize_t n = libusb_get_device_list(context_.get(), &raw);
    if (n < 0)
        ThrowNoList(name);
    DeviceList list(raw);
    const std::vector<libusb_device*> found = Matching(list.get(), n, vendorId_, productId_);
    if (deviceNumber >= found.size())
        ThrowUnableToOpen();
    libusb_device_handle* opened = nullptr;
    if (const int status = libusb_open(found[deviceNumber], &opened); status != LIBUSB_SUCCESS) {
        CommunicationException failure(Q5_MESSAGE_UNABLE_TO_OPEN_DEVICE,
                                       MakeLocation("", name, __FILE__, __LINE__));
        // Keep why (no permission, held by another process) for whoever reads the trace.
        failure.SetCause(
            Utilities::Exceptions::Cause(typeid(CommunicationException), {}, StatusText(status)));
        throw failure;
    }
    handle_.reset(opened);
    list.reset();
    libusb_device_handle* handle = handle_.get();

    // The kernel's serial driver is detached and claimed away in one step when the
    // interface is claimed; where the platform cannot detach, there is nothing to detach.
    if (const int status = libusb_set_auto_detach_kernel_driver(handle, 1);
        status != LIBUSB_ERROR_NOT_SUPPORTED)
        Check(status, "SetConfiguration");
    // Selecting the active configuration again would reset the device: only when needed.
    int active = -1;
    Check(libusb_get_configuration(handle, &active), "SetConfiguration");
    if (active != ConfigurationValue)
        Check(libusb_set_configuration(handle, ConfigurationValue), "SetConfiguration");
    Check(libusb_claim_interface(handle, Interface), "SetConfiguration");
    claimed_ = true;

    libusb_config_descriptor* raw_config = nullptr;
    Check(libusb_get_active_config_descriptor(libusb_get_device(handle), &raw_config), "Bind(out)");
    std::unique_ptr<libusb_config_descriptor, ConfigDeleter> config(raw_config);
    if (!HasEndpoint(*config, EndpointOut))
        Check(LIBUSB_ERROR_NOT_FOUND, "Bind(out)");
    if (!HasEndpoint(*config, EndpointIn))
        Check(LIBUSB_ERROR_NOT_FOUND, "Bind(in)");

    Check(libusb_clear_halt(handle, EndpointOut), "Reset(out)");
    Check(libusb_clear_halt(handle, EndpointIn), "Reset(in)");
}

void UsbLibusb::ReleaseDevice() noexcept {
    // Releasing gives the interface back to the kernel's driver (auto-detach).
    if (handle_ && claimed_)
        libusb_release_interface(handle_.get(), Interface);
    claimed_ = false;
    handle_.reset();
    context_.reset();
}

Usb::Status UsbLibusb::ControlTransfer(bool deviceToHost, uint8_t request, uint16_t value,
                                       uint16_t index, uint8_t* data, uint16_t length) {
    const uint8_t type = LIBUSB_REQUEST_TYPE_VENDOR | LIBUSB_RECIPIENT_DEVICE |
                         (deviceToHost ? LIBUSB_ENDPOINT_IN : LIBUSB_ENDPOINT_OUT);
    const int status = libusb_control_transfer(handle_.get(), type, request, value, index, data,
                                               length, ControlTimeout);
    // A success is the count of bytes moved.
    return status < 0 ? status : Success;
}

Usb::Status UsbLibusb::BulkIn(uint8_t* buffer, uint32_t capacity, uint32_t& received) {
    int moved = 0;
    const int status = libusb_bulk_transfer(handle_.get(), EndpointIn, buffer,
                                            static_cast<int>(std::min<uint32_t>(capacity, INT_MAX)),
                                            &moved, TransferTimeoutMs);
    received = moved > 0 ? static_cast<uint32_t>(moved) : 0;
    return status;
}

Usb::Status UsbLibusb::BulkOut(const uint8_t* buffer, uint32_t length) {
    if (length > INT_MAX)
        return LIBUSB_ERROR_INVALID_PARAM;
    int sent = 0;
    // libusb does not write through the buffer of an outgoing transfer.
    return libusb_bulk_transfer(handle_.get(), EndpointOut, const_cast<uint8_t*>(buffer),
                                static_cast<int>(length), &sent, TransferTimeoutMs);
}

int32_t UsbLibusb::AbortTarget(int16_t) {
    // Transfers are synchronous on the calling thread: between calls none is pending on a
    // pipe, and the device needs no reset of its own.
    return handle_ ? LIBUSB_SUCCESS : LIBUSB_ERROR_NO_DEVICE;
}

std::string UsbLibusb::SerialNumberText() {
    libusb_device_handle* handle = handle_.get();
    libusb_device_descriptor device{};
    Check(libusb_get_device_descriptor(libusb_get_device(handle), &device), "GetDeviceDescriptor");
    if (device.iSerialNumber == 0)
        return std::string();
    unsigned char descriptor[516] = {};
    // Language 0: the converter has one language and ignores the id.
    const int got = libusb_get_string_descriptor(handle, device.iSerialNumber, 0, descriptor,
                                                 sizeof descriptor);
    Check(got, "GetStringDescriptor");
    return StringDescriptorText(descriptor, static_cast<size_t>(got));
}

bool UsbLibusb::DeviceOpen() const {
    return handle_ != nullptr;
}

} // namespace Varneth::DeviceDriver::Q5T::LowLevel
