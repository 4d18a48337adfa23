// UsbWin on a system without the table: the device list of the interface class is empty
// (Wine has no such device), so every path here is the one a host without a table takes.
#include "SerialUSB/Win32/UsbWin.h"
#include "q5TableExceptions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

using ::testing::HasSubstr;
using ::testing::StartsWith;
using Varneth::DeviceDriver::Q5T::LowLevel::Win32::ThrowIfUsbIoError;
using Varneth::DeviceDriver::Q5T::LowLevel::Win32::UsbWin;

namespace {

std::string FailureOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const CommunicationException& e) {
        return e.what();
    }
    return "no failure";
}

TEST(UsbWin, WithoutDeviceScanAndOpenFail) {
    UsbWin usb(0x0403, 0x6001);
    uint16_t count = 7;
    EXPECT_EQ("No device connected.", FailureOf([&] { usb.Scan(count); }));
    EXPECT_EQ(7, count);
    EXPECT_EQ("Unable to open device", FailureOf([&] { usb.Open(0); }));
    // A failed Open leaves nothing open: the next one fails the same way, not as a second
    // open of an open device, and Close has nothing to close.
    EXPECT_EQ("Unable to open device", FailureOf([&] { usb.Open(0); }));
    EXPECT_NO_THROW(usb.Close());
    EXPECT_EQ("Unable to open device", FailureOf([&] { usb.Open(1); }));
}

TEST(UsbWin, OperationsOnAClosedDeviceFailWithTheirLabel) {
    UsbWin usb(0x0403, 0x6001);
    uint8_t buffer[64] = {};
    uint32_t length = sizeof buffer;
    char serial[128] = "unchanged";
    const struct {
        const char* label;
        std::function<void()> operation;
    } cases[] = {
        {"ReadSync", [&] { usb.Read(1, buffer, length); }},
        {"WriteSync", [&] { usb.Write(2, buffer, 8); }},
        {"ClassOrVendorInRequest", [&] { usb.DeviceIo(0x05, 0, 0, true, buffer, 2); }},
        {"ClassOrVendorOutRequest", [&] { usb.DeviceIo(0x03, 0x4138, 0, false, nullptr, 0); }},
        {"ClassOrVendorOutRequest",
         [&] { usb.DeviceIoSpecial(99, 0x00, 0, 0, false, nullptr, 0); }},
        {"GetDeviceDescriptor", [&] { usb.GetSerialNumber(serial, sizeof serial); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // ERROR_INVALID_HANDLE, in the system's words.
        EXPECT_THAT(FailureOf(c.operation),
                    StartsWith("Error in UsbIo function: \"" + std::string(c.label) +
                               "\" Error: 00000006: "));
    }
    EXPECT_EQ(0u, length);
    EXPECT_STREQ("unchanged", serial);
}

TEST(UsbWin, AbortReportsAStatusAndIgnoresUnknownTargets) {
    UsbWin usb(0x0403, 0x6001);
    for (int16_t which : {0, 1, 2})
        EXPECT_EQ(ERROR_INVALID_HANDLE, usb.Abort(which)) << which;
    for (int16_t which : {-1, 3})
        EXPECT_EQ(0, usb.Abort(which)) << which;
}

TEST(UsbWin, StatusTextIsTheCodeAndTheSystemsText) {
    // ERROR_SEM_TIMEOUT: what a bulk transfer reports when its 1000 ms pass.
    const std::string timeout = UsbWin::StatusText(ERROR_SEM_TIMEOUT);
    EXPECT_THAT(timeout, StartsWith("00000079: "));
    EXPECT_GT(timeout.size(), 12u);
    EXPECT_EQ(std::string::npos, timeout.find_first_of("\r\n"));
    // A code the system has no text for is shown alone.
    EXPECT_EQ("2000ABCD", UsbWin::StatusText(0x2000ABCDu));

    EXPECT_NO_THROW(ThrowIfUsbIoError(0, "ReadSync"));
    try {
        ThrowIfUsbIoError(ERROR_SEM_TIMEOUT, "ReadSync");
        ADD_FAILURE();
    } catch (const CommunicationException& e) {
        EXPECT_EQ("Error in UsbIo function: \"ReadSync\" Error: " + timeout, e.what());
        EXPECT_THAT(e.TraceText(),
                    HasSubstr("Varneth::DeviceDriver::Q5T::LowLevel::Win32::ThrowIfUsbIoError"));
    }
}

} // namespace
