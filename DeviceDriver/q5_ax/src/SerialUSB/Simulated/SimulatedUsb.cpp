#include "SerialUSB/Simulated/SimulatedUsb.h"

#include "Converter.h"
#include "SerialUSB/UsbIoError.h"
#include "Utilities/Exceptions/Guard.h"
#include "World.h"
#include "q5TableExceptions.h"

namespace Varneth::DeviceDriver::Q5T::LowLevel {

namespace {
constexpr uint32_t TransferTimeoutMs = 1000;
constexpr uint8_t EndpointOut = 0x02;
constexpr uint8_t EndpointIn = 0x81;
constexpr uint8_t VendorOut = 0x40;
constexpr uint8_t DirectionIn = 0x80;
constexpr uint8_t GetDescriptor = 6;
} // namespace

SimulatedUsb::SimulatedUsb(uint32_t vendorId, uint32_t productId)
    : vendorId_(vendorId), productId_(productId) {}

SimulatedUsb::~SimulatedUsb() {
    try {
        Close();
    } catch (...) {
    }
}

void SimulatedUsb::Check(q5sim::UsbStatus status, const char* label) {
    if (status != q5sim::UsbStatus::Ok)
        ThrowUsbIoError(label, q5sim::UsbStatusText(status));
}

q5sim::Converter& SimulatedUsb::Device(const char* label) const {
    q5sim::World& world = q5sim::World::Get();
    if (!open_ || table_ >= world.TableCount())
        ThrowUsbIoError(label, q5sim::UsbStatusText(q5sim::UsbStatus::NoDevice));
    return world.GetConverter(table_);
}

bool SimulatedUsb::Present(size_t table) const {
    q5sim::World& world = q5sim::World::Get();
    if (table >= world.TableCount())
        return false;
    const q5sim::Converter& converter = world.GetConverter(table);
    return !converter.IsUnplugged() && converter.VendorId() == vendorId_ &&
           converter.ProductId() == productId_;
}

void SimulatedUsb::Scan(uint16_t& count) {
    Q5_TRY
    q5sim::World& world = q5sim::World::Get();
    uint16_t present = 0;
    for (size_t i = 0; i < world.TableCount(); ++i)
        present += Present(i) ? 1 : 0;
    if (present == 0)
        throw CommunicationException(
            "No device connected.",
            Q5_HERE("Varneth::DeviceDriver::Q5T::LowLevel::SimulatedUsb::Scan"));
    count = present;
    Q5_CATCH("Varneth::DeviceDriver::Q5T::LowLevel::SimulatedUsb::Scan")
}

void SimulatedUsb::Open(uint16_t deviceNumber) {
    Q5_TRY
    q5sim::World& world = q5sim::World::Get();
    if (open_ || !Present(deviceNumber) || world.GetConverter(deviceNumber).IsClaimed())
        throw CommunicationException(
            "Unable to open device",
            Q5_HERE("Varneth::DeviceDriver::Q5T::LowLevel::SimulatedUsb::Open"));
    q5sim::Converter& converter = world.GetConverter(deviceNumber);
    if (converter.Configuration() != 1)
        Check(converter.SetConfiguration(1), "SetConfiguration");
    Check(converter.ClaimInterface(0), "SetConfiguration");
    open_ = true;
    table_ = deviceNumber;
    try {
        Check(converter.ClearHalt(EndpointOut), "Reset(out)");
        Check(converter.ClearHalt(EndpointIn), "Reset(in)");
    } catch (...) {
        // A half-opened device would refuse the next Open: release it.
        Close();
        throw;
    }
    Q5_CATCH("Varneth::DeviceDriver::Q5T::LowLevel::SimulatedUsb::Open")
}

void SimulatedUsb::Close() {
    Q5_TRY
    for (int16_t which : {0, 1, 2})
        Abort(which);
    if (!open_)
        return;
    open_ = false;
    q5sim::World& world = q5sim::World::Get();
    // Releasing a converter that is gone or was rebuilt has nothing to release.
    if (table_ < world.TableCount())
        world.GetConverter(table_).ReleaseInterface(0);
    Q5_CATCH("Varneth::DeviceDriver::Q5T::LowLevel::SimulatedUsb::Close")
}

void SimulatedUsb::DeviceIo(uint8_t request, uint16_t value, uint16_t index, bool deviceToHost,
                            uint8_t* data, int16_t length) {
    Q5_TRY
    const char* label = deviceToHost ? "ClassOrVendorInRequest" : "ClassOrVendorOutRequest";
    const uint16_t size = length > 0 ? static_cast<uint16_t>(length) : 0;
    uint32_t transferred = 0;
    Check(Device(label).Control(VendorOut | (deviceToHost ? DirectionIn : 0), request, value, index,
                                size ? data : nullptr, size, transferred),
          label);
    Q5_CATCH("Varneth::DeviceDriver::Q5T::LowLevel::SimulatedUsb::DeviceIo")
}

void SimulatedUsb::DeviceIoSpecial(uint32_t, uint8_t request, uint16_t value, uint16_t index,
                                   bool deviceToHost, uint8_t* data, int16_t length) {
    Q5_TRY
    DeviceIo(request, value, index, deviceToHost, data, length);
    Q5_CATCH("Varneth::DeviceDriver::Q5T::LowLevel::SimulatedUsb::DeviceIoSpecial")
}

void SimulatedUsb::Read(uint32_t, uint8_t* buffer, uint32_t& length) {
    Q5_TRY
    const uint32_t capacity = length;
    length = 0;
    uint32_t received = 0;
    const q5sim::UsbStatus status =
        Device("ReadSync").BulkIn(buffer, capacity, received, TransferTimeoutMs);
    // Bytes that came before a time-out are the device's answer, not a failure.
    if (status != q5sim::UsbStatus::Timeout || received == 0)
        Check(status, "ReadSync");
    length = received;
    Q5_CATCH("Varneth::DeviceDriver::Q5T::LowLevel::SimulatedUsb::Read")
}

void SimulatedUsb::Write(uint32_t, const uint8_t* buffer, uint32_t length) {
    Q5_TRY
    uint32_t transferred = 0;
    Check(Device("WriteSync").BulkOut(buffer, length, transferred), "WriteSync");
    Q5_CATCH("Varneth::DeviceDriver::Q5T::LowLevel::SimulatedUsb::Write")
}

int32_t SimulatedUsb::Abort(int16_t which) {
    Q5_TRY
    // Transfers are synchronous: between calls nothing is pending that could be cancelled.
    if (which < 0 || which > 2)
        return 0;
    return open_ ? 0 : -1;
    Q5_CATCH("Varneth::DeviceDriver::Q5T::LowLevel::SimulatedUsb::Abort")
}

void SimulatedUsb::GetSerialNumber(char* buffer, size_t size) {
    Q5_TRY
    uint8_t device[18] = {};
    uint32_t got = 0;
    Check(Device("GetDeviceDescriptor")
              .Control(DirectionIn, GetDescriptor, 0x0100, 0, device, sizeof device, got),
          "GetDeviceDescriptor");
    std::string text;
    if (const uint8_t serialIndex = device[16]; serialIndex != 0) {
        uint8_t descriptor[516] = {};
        Check(Device("GetStringDescriptor")
                  .Control(DirectionIn, GetDescriptor, uint16_t(0x0300 | serialIndex), 0,
                           descriptor, sizeof descriptor, got),
              "GetStringDescriptor");
        text = StringDescriptorText(descriptor, got);
    }
    CopyText(text, buffer, size);
    Q5_CATCH("Varneth::DeviceDriver::Q5T::LowLevel::SimulatedUsb::GetSerialNumber")
}

} // namespace Varneth::DeviceDriver::Q5T::LowLevel
