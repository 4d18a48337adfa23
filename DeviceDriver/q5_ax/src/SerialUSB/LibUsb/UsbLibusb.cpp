#include "SerialUSB/LibUsb/UsbLibusb.h"

#include "SerialUSB/UsbIoError.h"
#include "Utilities/Exceptions/Guard.h"
#include "q5TableExceptions.h"

#include <libusb.h>

#include <climits>
#include <memory>

namespace Varneth::DeviceDriver::Q5T::LowLevel {

namespace {

constexpr unsigned TransferTimeoutMs = 1000;
// Control requests wait as long as the device takes (0 is libusb's "no time-out").
constexpr unsigned ControlTimeout = 0;
constexpr uint8_t EndpointOut = 0x02;
constexpr uint8_t EndpointIn = 0x81;
constexpr int Interface = 0;
constexpr int ConfigurationValue = 1;

struct DeviceListDeleter {
    void operator()(libusb_device** list) const { libusb_free_device_list(list, 1); }
};
using DeviceList = std::unique_ptr<libusb_device*, DeviceListDeleter>;

struct ContextDeleter {
    void operator()(libusb_context* context) const { libusb_exit(context); }
};
using Context = std::unique_ptr<libusb_context, ContextDeleter>;

struct ConfigDeleter {
    void operator()(libusb_config_descriptor* config) const {
        libusb_free_config_descriptor(config);
    }
};

[[noreturn]] void ThrowNoList(const char* operation) {
    throw CommunicationException("Unable to create device list", Q5_HERE(operation));
}

Context NewContext(const char* operation) {
    libusb_context* context = nullptr;
    if (libusb_init(&context) != LIBUSB_SUCCESS)
        ThrowNoList(operation);
    return Context(context);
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

UsbLibusb::UsbLibusb(uint32_t vendorId, uint32_t productId)
    : vendorId_(vendorId), productId_(productId) {}

UsbLibusb::~UsbLibusb() {
    Release();
}

std::string UsbLibusb::StatusText(int status) {
    return std::string(libusb_error_name(status)) + ": " + libusb_strerror(status);
}

void UsbLibusb::Check(int status, const char* label) {
    if (status < 0)
        ThrowUsbIoError(label, StatusText(status));
}

libusb_device_handle* UsbLibusb::Handle(const char* label) const {
    if (!handle_)
        ThrowUsbIoError(label, StatusText(LIBUSB_ERROR_NO_DEVICE) + " (device not open)");
    return handle_;
}

void UsbLibusb::Scan(uint16_t& count) {
    Q5_TRY
    const char* name = "Varneth::DeviceDriver::Q5T::LowLevel::UsbLibusb::Scan";
    Context context = NewContext(name);
    libusb_device** raw = nullptr;
    const ssize_t n = libusb_get_device_list(context.get(), &raw);
    if (n < 0)
        ThrowNoList(name);
    DeviceList list(raw);
    const size_t found = Matching(list.get(), n, vendorId_, productId_).size();
    if (found == 0)
        throw CommunicationException("No device connected.", Q5_HERE(name));
    count = static_cast<uint16_t>(std::min<size_t>(found, UINT16_MAX));
    Q5_CATCH("Varneth::DeviceDriver::Q5T::LowLevel::UsbLibusb::Scan")
}

void UsbLibusb::Open(uint16_t deviceNumber) {
    Q5_TRY
    if (handle_)
        throw CommunicationException(
            "Unable to open device",
            Q5_HERE("Varneth::DeviceDriver::Q5T::LowLevel::UsbLibusb::Open"));
    try {
        OpenSequence(deviceNumber);
    } catch (...) {
        // A half-open device would refuse the next Open and keep the kernel driver away.
        Release();
        throw;
    }
    Q5_CATCH("Varneth::DeviceDriver::Q5T::LowLevel::UsbLibusb::Open")
}

void UsbLibusb::OpenSequence(uint16_t deviceNumber) {
    const char* name = "Varneth::DeviceDriver::Q5T::LowLevel::UsbLibusb::Open";
    context_ = NewContext(name).release();
    libusb_device** raw = nullptr;
    const ssize_t n = libusb_get_device_list(context_, &raw);
    if (n < 0)
        ThrowNoList(name);
    DeviceList list(raw);
    const std::vector<libusb_device*> found = Matching(list.get(), n, vendorId_, productId_);
    if (deviceNumber >= found.size())
        throw CommunicationException("Unable to open device", Q5_HERE(name));
    if (const int status = libusb_open(found[deviceNumber], &handle_); status != LIBUSB_SUCCESS) {
        handle_ = nullptr;
        CommunicationException failure("Unable to open device", Q5_HERE(name));
        // Keep why (no permission, held by another process) for whoever reads the trace.
        failure.SetCause(
            Utilities::Exceptions::Cause(typeid(CommunicationException), {}, StatusText(status)));
        throw failure;
    }
    list.reset();

    // The kernel's serial driver is detached and claimed away in one step when the
    // interface is claimed; where the platform cannot detach, there is nothing to detach.
    if (const int status = libusb_set_auto_detach_kernel_driver(handle_, 1);
        status != LIBUSB_ERROR_NOT_SUPPORTED)
        Check(status, "SetConfiguration");
    // Selecting the active configuration again would reset the device: only when needed.
    int active = -1;
    Check(libusb_get_configuration(handle_, &active), "SetConfiguration");
    if (active != ConfigurationValue)
        Check(libusb_set_configuration(handle_, ConfigurationValue), "SetConfiguration");
    Check(libusb_claim_interface(handle_, Interface), "SetConfiguration");
    claimed_ = true;

    libusb_config_descriptor* raw_config = nullptr;
    Check(libusb_get_active_config_descriptor(libusb_get_device(handle_), &raw_config),
          "Bind(out)");
    std::unique_ptr<libusb_config_descriptor, ConfigDeleter> config(raw_config);
    if (!HasEndpoint(*config, EndpointOut))
        Check(LIBUSB_ERROR_NOT_FOUND, "Bind(out)");
    if (!HasEndpoint(*config, EndpointIn))
        Check(LIBUSB_ERROR_NOT_FOUND, "Bind(in)");

    Check(libusb_clear_halt(handle_, EndpointOut), "Reset(out)");
    Check(libusb_clear_halt(handle_, EndpointIn), "Reset(in)");
}

void UsbLibusb::Release() {
    if (handle_) {
        // Releasing gives the interface back to the kernel's driver (auto-detach).
        if (claimed_)
            libusb_release_interface(handle_, Interface);
        libusb_close(handle_);
    }
    claimed_ = false;
    handle_ = nullptr;
    if (context_)
        libusb_exit(context_);
    context_ = nullptr;
}

void UsbLibusb::Close() {
    Q5_TRY
    for (int16_t which : {0, 1, 2})
        Abort(which);
    Release();
    Q5_CATCH("Varneth::DeviceDriver::Q5T::LowLevel::UsbLibusb::Close")
}

void UsbLibusb::DeviceIo(uint8_t request, uint16_t value, uint16_t index, bool deviceToHost,
                         uint8_t* data, int16_t length) {
    Q5_TRY
    const char* label = deviceToHost ? "ClassOrVendorInRequest" : "ClassOrVendorOutRequest";
    const uint8_t type = LIBUSB_REQUEST_TYPE_VENDOR | LIBUSB_RECIPIENT_DEVICE |
                         (deviceToHost ? LIBUSB_ENDPOINT_IN : LIBUSB_ENDPOINT_OUT);
    const uint16_t size = length > 0 ? static_cast<uint16_t>(length) : 0;
    Check(libusb_control_transfer(Handle(label), type, request, value, index, size ? data : nullptr,
                                  size, ControlTimeout),
          label);
    Q5_CATCH("Varneth::DeviceDriver::Q5T::LowLevel::UsbLibusb::DeviceIo")
}

void UsbLibusb::DeviceIoSpecial(uint32_t, uint8_t request, uint16_t value, uint16_t index,
                                bool deviceToHost, uint8_t* data, int16_t length) {
    Q5_TRY
    DeviceIo(request, value, index, deviceToHost, data, length);
    Q5_CATCH("Varneth::DeviceDriver::Q5T::LowLevel::UsbLibusb::DeviceIoSpecial")
}

void UsbLibusb::Read(uint32_t, uint8_t* buffer, uint32_t& length) {
    Q5_TRY
    const int capacity = static_cast<int>(std::min<uint32_t>(length, INT_MAX));
    length = 0;
    int received = 0;
    const int status = libusb_bulk_transfer(Handle("ReadSync"), EndpointIn, buffer, capacity,
                                            &received, TransferTimeoutMs);
    // Bytes that came before the time-out are the device's answer, not a failure.
    if (status != LIBUSB_ERROR_TIMEOUT || received <= 0)
        Check(status, "ReadSync");
    length = static_cast<uint32_t>(received);
    Q5_CATCH("Varneth::DeviceDriver::Q5T::LowLevel::UsbLibusb::Read")
}

void UsbLibusb::Write(uint32_t, const uint8_t* buffer, uint32_t length) {
    Q5_TRY
    libusb_device_handle* handle = Handle("WriteSync");
    if (length > INT_MAX)
        Check(LIBUSB_ERROR_INVALID_PARAM, "WriteSync");
    int sent = 0;
    // libusb does not write through the buffer of an outgoing transfer.
    Check(libusb_bulk_transfer(handle, EndpointOut, const_cast<uint8_t*>(buffer),
                               static_cast<int>(length), &sent, TransferTimeoutMs),
          "WriteSync");
    Q5_CATCH("Varneth::DeviceDriver::Q5T::LowLevel::UsbLibusb::Write")
}

int32_t UsbLibusb::Abort(int16_t which) {
    Q5_TRY
    if (which < 0 || which > 2)
        return 0;
    // Transfers are synchronous on the calling thread: between calls none is pending on a
    // pipe, and the device needs no reset of its own.
    return handle_ ? LIBUSB_SUCCESS : LIBUSB_ERROR_NO_DEVICE;
    Q5_CATCH("Varneth::DeviceDriver::Q5T::LowLevel::UsbLibusb::Abort")
}

void UsbLibusb::GetSerialNumber(char* buffer, size_t size) {
    Q5_TRY
    libusb_device_handle* handle = Handle("GetDeviceDescriptor");
    libusb_device_descriptor device{};
    Check(libusb_get_device_descriptor(libusb_get_device(handle), &device), "GetDeviceDescriptor");
    std::string text;
    if (device.iSerialNumber != 0) {
        unsigned char descriptor[516] = {};
        // Language 0: the converter has one language and ignores the id.
        const int got = libusb_get_string_descriptor(handle, device.iSerialNumber, 0, descriptor,
                                                     sizeof descriptor);
        Check(got, "GetStringDescriptor");
        text = StringDescriptorText(descriptor, static_cast<size_t>(got));
    }
    CopyText(text, buffer, size);
    Q5_CATCH("Varneth::DeviceDriver::Q5T::LowLevel::UsbLibusb::GetSerialNumber")
}

} // namespace Varneth::DeviceDriver::Q5T::LowLevel
