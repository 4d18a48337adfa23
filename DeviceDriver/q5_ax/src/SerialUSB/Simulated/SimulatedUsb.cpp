// SPDX-License-Identifier: MIT
#include "SerialUSB/Simulated/SimulatedUsb.h"

#include "Converter.h"
#include "SerialUSB/UsbIoError.h"
#include "Utilities/Exceptions/Guard.h"
#include "World.h"
#include "q5TableExceptions.h"

namespace Varneth::DeviceDriver::Q5T::LowLevel {

namespace {
constexpr uint8_t VendorOut = 0x40;
constexpr uint8_t DirectionIn = 0x80;
constexpr uint8_t GetDescriptor = 6;
constexpr const char* ClassName = "Varneth::DeviceDriver::Q5T::LowLevel::SimulatedUsb";

Usb::Status StatusOf(q5sim::UsbStatus status) {
    // The simulated converter's Ok is 0, its failures the other values.
    return static_cast<int64_t>(status);
}
} // namespace

SimulatedUsb::SimulatedUsb(uint32_t vendorId, uint32_t productId)
    : Usb(ClassName), vendorId_(vendorId), productId_(productId) {}

SimulatedUsb::~SimulatedUsb() {
    ReleaseDevice();
}

void SimulatedUsb::Check(q5sim::UsbStatus status, const char* label) const {
    if (status != q5sim::UsbStatus::Ok)
        ThrowStatus(StatusOf(status), label);
}

void SimulatedUsb::ThrowStatus(Status status, const char* label) const {
    ThrowUsbIoError(label, q5sim::UsbStatusText(static_cast<q5sim::UsbStatus>(status)));
}

void SimulatedUsb::ThrowNotOpen(const char* label) const {
    ThrowUsbIoError(label, q5sim::UsbStatusText(q5sim::UsbStatus::NoDevice));
}

bool SimulatedUsb::IsTimeout(Status status) const {
    return status == StatusOf(q5sim::UsbStatus::Timeout);
}

q5sim::Converter& SimulatedUsb::Device(const char* label) const {
    q5sim::World& world = q5sim::World::Get();
    if (table_ >= world.TableCount())
        ThrowNotOpen(label);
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

size_t SimulatedUsb::CountDevices() {
    q5sim::World& world = q5sim::World::Get();
    size_t present = 0;
    for (size_t i = 0; i < world.TableCount(); ++i)
        present += Present(i) ? 1 : 0;
    return present;
}

void SimulatedUsb::OpenDevice(uint16_t deviceNumber) {
    q5sim::World& world = q5sim::World::Get();
    if (!Present(deviceNumber) || world.GetConverter(deviceNumber).IsClaimed())
        ThrowUnableToOpen();
    q5sim::Converter& converter = world.GetConverter(deviceNumber);
    if (converter.Configuration() != 1)
        Check(converter.SetConfiguration(1), "SetConfiguration");
    // Claimed by another process on the same simulated table: busy, as a real device is,
    // and the converter says who holds it.
    if (const q5sim::UsbStatus claimed = converter.ClaimInterface(0);
        claimed != q5sim::UsbStatus::Ok)
        ThrowUsbIoError("SetConfiguration", converter.StatusText(claimed));
    open_ = true;
    table_ = deviceNumber;
    Check(converter.ClearHalt(EndpointOut), "Reset(out)");
    Check(converter.ClearHalt(EndpointIn), "Reset(in)");
}

void SimulatedUsb::ReleaseDevice() noexcept {
    if (!open_)
        return;
    open_ = false;
    q5sim::World& world = q5sim::World::Get();
    // Releasing a converter that is gone or was rebuilt has nothing to release.
    if (table_ < world.TableCount())
        world.GetConverter(table_).ReleaseInterface(0);
}

Usb::Status SimulatedUsb::ControlTransfer(bool deviceToHost, uint8_t request, uint16_t value,
                                          uint16_t index, uint8_t* data, uint16_t length) {
    const char* label = deviceToHost ? "ClassOrVendorInRequest" : "ClassOrVendorOutRequest";
    uint32_t transferred = 0;
    return StatusOf(Device(label).Control(VendorOut | (deviceToHost ? DirectionIn : 0), request,
                                          value, index, data, length, transferred));
}

Usb::Status SimulatedUsb::BulkIn(uint8_t* buffer, uint32_t capacity, uint32_t& received) {
    return StatusOf(Device("ReadSync").BulkIn(buffer, capacity, received, TransferTimeoutMs));
}

Usb::Status SimulatedUsb::BulkOut(const uint8_t* buffer, uint32_t length) {
    uint32_t transferred = 0;
    return StatusOf(Device("WriteSync").BulkOut(buffer, length, transferred));
}

int32_t SimulatedUsb::AbortTarget(int16_t) {
    // Transfers are synchronous: between calls nothing is pending that could be cancelled.
    return open_ ? 0 : -1;
}

std::string SimulatedUsb::SerialNumberText() {
    uint8_t device[18] = {};
    uint32_t got = 0;
    Check(Device("GetDeviceDescriptor")
              .Control(DirectionIn, GetDescriptor, 0x0100, 0, device, sizeof device, got),
          "GetDeviceDescriptor");
    const uint8_t serialIndex = device[16];
    if (serialIndex == 0)
        return std::string();
    uint8_t descriptor[516] = {};
    Check(Device("GetStringDescriptor")
              .Control(DirectionIn, GetDescriptor, uint16_t(0x0300 | serialIndex), 0, descriptor,
                       sizeof descriptor, got),
          "GetStringDescriptor");
    return StringDescriptorText(descriptor, got);
}

bool SimulatedUsb::DeviceOpen() const {
    return open_;
}

} // namespace Varneth::DeviceDriver::Q5T::LowLevel
