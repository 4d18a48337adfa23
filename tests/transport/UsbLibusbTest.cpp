// SPDX-License-Identifier: MIT
#include "SerialUSB/LibUsb/UsbLibusb.h"
#include "SerialUSB/SerialUSB.h"
#include "q5TableExceptions.h"
#include "support/FailureText.h"
#include "support/UsbContract.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <memory>
#include <string>

using Varneth::DeviceDriver::Q5T::LowLevel::SerialUSB;
using Varneth::DeviceDriver::Q5T::LowLevel::UsbLibusb;
using Varneth::Utilities::Tools::SmartPointer;

using q5test::FailureText;
using Varneth::DeviceDriver::Q5T::LowLevel::Usb;

namespace {

// Ids no converter carries, so that a machine with real devices attached behaves alike.
constexpr uint32_t NobodysVendor = 0xFFFE;
constexpr uint32_t NobodysProduct = 0xFFFD;

int OpenDescriptors() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

// The contract of every Usb, over libusb on a machine without the ids' devices.
struct LibusbAbsentBed {
    std::unique_ptr<Usb> Make() const {
        return std::make_unique<UsbLibusb>(NobodysVendor, NobodysProduct);
    }
    std::string ClassName() const { return "Varneth::DeviceDriver::Q5T::LowLevel::UsbLibusb"; }
    std::string NotOpenText() const {
        return "LIBUSB_ERROR_NO_DEVICE: No such device (it may have been disconnected) (device "
               "not open)";
    }
    int32_t NotOpenAbort() const { return -4; }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Libusb, UsbContractWithoutDevice, LibusbAbsentBed);

TEST(UsbLibusbWithoutDevice, TheTablesIdsAtADeviceNumberNoMachineReaches) {
    UsbLibusb table(Q5T_USB_VENDOR_ID, Q5T_USB_PRODUCT_ID);
    EXPECT_EQ(FailureText([&] { table.Open(65535); }), "Unable to open device");
}

TEST(UsbLibusbWithoutDevice, StatusTextIsLibusbsNameAndDescription) {
    EXPECT_EQ(UsbLibusb::StatusText(-7), "LIBUSB_ERROR_TIMEOUT: Operation timed out");
    EXPECT_EQ(UsbLibusb::StatusText(-3),
              "LIBUSB_ERROR_ACCESS: Access denied (insufficient permissions)");
}

TEST(UsbLibusbWithoutDevice, FailedOpensLeaveNothingOpen) {
    UsbLibusb usb(NobodysVendor, NobodysProduct);
    EXPECT_THROW(usb.Open(0), CommunicationException);
    const int before = OpenDescriptors();
    for (int i = 0; i < 50; ++i) {
        EXPECT_THROW(usb.Open(0), CommunicationException);
        uint16_t count = 0;
        EXPECT_THROW(usb.Scan(count), CommunicationException);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(UsbLibusbWithoutDevice, SerialLinkOverItStaysClosed) {
    SerialUSB link(SmartPointer<UsbLibusb>(new UsbLibusb(NobodysVendor, NobodysProduct)));
    EXPECT_EQ(FailureText([&] { link.OpenDevice(0); }), "Unable to open device");
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(FailureText([&] { link.Read(1, 0); }), "Connection to device not established");
}

} // namespace
