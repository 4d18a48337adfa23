// SPDX-License-Identifier: MIT
#include "SerialUSB/LibUsb/UsbLibusb.h"
#include "Converter.h"
#include "SerialUSB/SerialUSB.h"
#include "UmockdevConverter.h"
#include "World.h"
#include "q5TableExceptions.h"
#include "support/EchoPeer.h"
#include "support/FailureText.h"
#include "support/UsbContract.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using q5test::UmockdevConverter;
using Varneth::DeviceDriver::Q5T::LowLevel::SerialUSB;
using Varneth::DeviceDriver::Q5T::LowLevel::UsbLibusb;
using Varneth::Utilities::Tools::SmartPointer;

using q5test::FailureText;
using Varneth::DeviceDriver::Q5T::LowLevel::Usb;

// libusb without a device runs the other contract suite, in test_transport.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(UsbContractWithoutDevice);

namespace {

// A converter with an echoing peer behind it, reachable only as a device file through
// libusb. The library under test is the product's: its SerialUSB creates a UsbLibusb.
class RealStack : public ::testing::Test {
protected:
    explicit RealStack(const std::string& serial = "10000001") {
        converter.SetSerialNumber(serial);
        bed = std::make_unique<UmockdevConverter>(converter);
    }
    void OpenAndSetUp() {
        link.OpenDevice(0);
        link.ClearCache();
        link.InitCom();
    }
    uint64_t NowMs() { return world.Clock().NowMs(); }

    q5sim::World world{1};
    q5test::EchoPeer peer;
    q5sim::Converter converter{world, 0, peer};
    std::unique_ptr<UmockdevConverter> bed;
    SerialUSB link;
};

TEST_F(RealStack, OpenDetachesTheKernelDriverAndCloseGivesItBack) {
    ASSERT_TRUE(bed->KernelDriverBound());
    link.OpenDevice(0);
    EXPECT_FALSE(bed->KernelDriverBound());
    EXPECT_TRUE(converter.IsClaimed());
    link.CloseDevice();
    EXPECT_FALSE(converter.IsClaimed());
    EXPECT_TRUE(bed->KernelDriverBound());
    // And the device opens again.
    link.OpenDevice(0);
    EXPECT_TRUE(converter.IsClaimed());
}

TEST_F(RealStack, InitComSendsTheFiveVendorRequests) {
    OpenAndSetUp();
    const std::vector<UmockdevConverter::ControlSetup> expected = {{0x40, 0, 0, 0, 0},
                                                                   {0x40, 0, 1, 0, 0},
                                                                   {0x40, 0, 2, 0, 0},
                                                                   {0x40, 3, 0x0034, 0, 0},
                                                                   {0x40, 4, 0x0008, 0, 0}};
    EXPECT_EQ(bed->Controls(), expected);
    EXPECT_TRUE(converter.IsLineReady());
}

TEST_F(RealStack, ExchangesCrossTheStackUnchanged) {
    OpenAndSetUp();
    link.WriteString("M0\r");
    EXPECT_EQ(link.Read(3, 100), "M0\r");
    EXPECT_EQ(peer.Received(), "M0\r");

    std::string burst;
    for (int i = 0; i < 700; ++i)
        burst.push_back(static_cast<char>(i & 0xFF));
    link.WriteString(burst);
    const int urbs = bed->BulkInUrbs();
    EXPECT_EQ(link.Read(700, 2000), burst);
    // The converter streams full packets while the echo keeps coming: one bulk-in URB
    // collects the whole burst.
    EXPECT_EQ(bed->BulkInUrbs() - urbs, 1);
}

TEST_F(RealStack, SerialNumberComesFromTheStringDescriptor) {
    link.OpenDevice(0);
    EXPECT_EQ(link.SerialNumber(), "10000001");
}

TEST_F(RealStack, IdleReadSpendsItsPollsInSimulatedTime) {
    OpenAndSetUp();
    const int urbs = bed->BulkInUrbs();
    const uint64_t start = NowMs();
    EXPECT_EQ(link.Read(4, 100), "");
    EXPECT_EQ(bed->BulkInUrbs() - urbs, 6);
    EXPECT_EQ(NowMs() - start, 6u * 16u);
}

// libusb's own time-out runs on the real clock: this one takes a second.
TEST_F(RealStack, BulkInTimingOutEmptyFailsAndThePipeStaysUsable) {
    OpenAndSetUp();
    converter.WithholdEnd(1);
    EXPECT_EQ(FailureText([&] { link.Read(1, 0); }),
              "Error in UsbIo function: \"ReadSync\" Error: LIBUSB_ERROR_TIMEOUT: Operation "
              "timed out");
    link.WriteString("again");
    EXPECT_EQ(link.Read(5, 100), "again");
}

TEST_F(RealStack, UnplugDuringAReadFailsItAndEveryCallAfter) {
    OpenAndSetUp();
    bed->UnplugDuringNextBulkIn();
    const std::string gone = "LIBUSB_ERROR_NO_DEVICE: No such device (it may have been "
                             "disconnected)";
    EXPECT_EQ(FailureText([&] { link.Read(3, 100); }),
              "Error in UsbIo function: \"ReadSync\" Error: " + gone);
    EXPECT_EQ(FailureText([&] { link.WriteString("x"); }),
              "Error in UsbIo function: \"WriteSync\" Error: " + gone);
    link.CloseDevice();
    EXPECT_EQ(FailureText([&] { link.OpenDevice(0); }),
              "Error in UsbIo function: \"SetConfiguration\" Error: " + gone);
    EXPECT_FALSE(link.IsOpen());
}

TEST_F(RealStack, NoMatchingDeviceIsUnableToOpen) {
    SerialUSB other(SmartPointer<UsbLibusb>(new UsbLibusb(0x1234, 0x5678)));
    EXPECT_EQ(FailureText([&] { other.OpenDevice(0); }), "Unable to open device");
    EXPECT_EQ(FailureText([&] { link.OpenDevice(1); }), "Unable to open device");
    EXPECT_FALSE(link.IsOpen());
    EXPECT_TRUE(bed->KernelDriverBound());
}

TEST_F(RealStack, ADeviceHeldElsewhereIsBusy) {
    link.OpenDevice(0);
    UsbLibusb second(Q5T_USB_VENDOR_ID, Q5T_USB_PRODUCT_ID);
    EXPECT_EQ(FailureText([&] { second.Open(0); }),
              "Error in UsbIo function: \"SetConfiguration\" Error: LIBUSB_ERROR_BUSY: "
              "Resource busy");
    link.InitCom();
    link.WriteString("ok");
    EXPECT_EQ(link.Read(2, 100), "ok");
}

TEST_F(RealStack, RefusedRequestIsAPipeError) {
    UsbLibusb usb(Q5T_USB_VENDOR_ID, Q5T_USB_PRODUCT_ID);
    usb.Open(0);
    EXPECT_EQ(FailureText([&] { usb.DeviceIo(9, 16, 0, false, nullptr, 0); }),
              "Error in UsbIo function: \"ClassOrVendorOutRequest\" Error: LIBUSB_ERROR_PIPE: "
              "Pipe error");
    uint16_t count = 0;
    usb.Scan(count);
    EXPECT_EQ(count, 1u);
}

// The contract of every Usb, over libusb and the kernel's interface as umockdev emulates it.
// Its time-outs run on the real clock: two seconds.
struct UmockdevBed {
    UmockdevBed() : testbed(std::make_unique<UmockdevConverter>(converter)) {}
    std::unique_ptr<Usb> Make() const {
        return std::make_unique<UsbLibusb>(Q5T_USB_VENDOR_ID, Q5T_USB_PRODUCT_ID);
    }
    q5sim::Converter& Converter() { return converter; }
    std::string TimeoutText() const { return "LIBUSB_ERROR_TIMEOUT: Operation timed out"; }

    q5sim::World world{1};
    q5test::EchoPeer peer;
    q5sim::Converter converter{world, 0, peer};
    std::unique_ptr<UmockdevConverter> testbed;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Umockdev, UsbContractWithDevice, UmockdevBed);

class RealStackWithoutSerial : public RealStack {
protected:
    RealStackWithoutSerial() : RealStack("") {}
};

TEST_F(RealStackWithoutSerial, SerialNumberIsEmpty) {
    link.OpenDevice(0);
    const size_t controls = bed->Controls().size();
    EXPECT_EQ(link.SerialNumber(), "");
    // The device descriptor is libusb's cached copy: no request reaches the device.
    EXPECT_EQ(bed->Controls().size(), controls);
}

} // namespace
