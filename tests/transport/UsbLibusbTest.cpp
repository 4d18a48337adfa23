#include "SerialUSB/LibUsb/UsbLibusb.h"
#include "SerialUSB/SerialUSB.h"
#include "q5TableExceptions.h"
#include "support/FailureText.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <string>

using Varneth::DeviceDriver::Q5T::LowLevel::SerialUSB;
using Varneth::DeviceDriver::Q5T::LowLevel::UsbLibusb;
using Varneth::Utilities::Tools::SmartPointer;

using q5test::FailureText;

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

TEST(UsbLibusbWithoutDevice, OpenFailsWithUnableToOpenDevice) {
    UsbLibusb usb(NobodysVendor, NobodysProduct);
    try {
        usb.Open(0);
        FAIL() << "opened a device that is not there";
    } catch (const CommunicationException& e) {
        EXPECT_STREQ(e.what(), "Unable to open device");
        ASSERT_FALSE(e.Trace().empty());
        EXPECT_EQ(e.Trace().back().rfind(
                      "::Varneth::DeviceDriver::Q5T::LowLevel::UsbLibusb::Open(): ", 0),
                  0u)
            << e.Trace().back();
    }
    // The table's own ids, at a device number no machine reaches.
    UsbLibusb table(Q5T_USB_VENDOR_ID, Q5T_USB_PRODUCT_ID);
    EXPECT_EQ(FailureText([&] { table.Open(65535); }), "Unable to open device");
}

TEST(UsbLibusbWithoutDevice, ScanFindsNoDevice) {
    UsbLibusb usb(NobodysVendor, NobodysProduct);
    uint16_t count = 7;
    EXPECT_EQ(FailureText([&] { usb.Scan(count); }), "No device connected.");
    EXPECT_EQ(count, 7u);
}

TEST(UsbLibusbWithoutDevice, OperationsOnAClosedDeviceFailWithTheirLabels) {
    UsbLibusb usb(NobodysVendor, NobodysProduct);
    uint8_t buffer[64];
    uint32_t length = sizeof buffer;
    char serial[128];
    const std::string gone =
        "LIBUSB_ERROR_NO_DEVICE: No such device (it may have been disconnected) (device not "
        "open)";
    EXPECT_EQ(FailureText([&] { usb.Read(1, buffer, length); }),
              "Error in UsbIo function: \"ReadSync\" Error: " + gone);
    EXPECT_EQ(FailureText([&] { usb.Write(2, buffer, 3); }),
              "Error in UsbIo function: \"WriteSync\" Error: " + gone);
    EXPECT_EQ(FailureText([&] { usb.DeviceIo(0, 0, 0, false, nullptr, 0); }),
              "Error in UsbIo function: \"ClassOrVendorOutRequest\" Error: " + gone);
    EXPECT_EQ(FailureText([&] { usb.DeviceIo(0x90, 0, 0, true, buffer, 2); }),
              "Error in UsbIo function: \"ClassOrVendorInRequest\" Error: " + gone);
    EXPECT_EQ(FailureText([&] { usb.GetSerialNumber(serial, sizeof serial); }),
              "Error in UsbIo function: \"GetDeviceDescriptor\" Error: " + gone);
    EXPECT_EQ(usb.Abort(3), 0);
    EXPECT_NE(usb.Abort(1), 0);
    usb.Close();
    usb.Close();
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
