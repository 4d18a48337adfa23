// SPDX-License-Identifier: MIT
// UsbWin on a system without the table: the device list of the interface class is empty
// (Wine has no such device), so every path here is the one a host without a table takes.
#include "SerialUSB/Win32/UsbWin.h"
#include "q5TableExceptions.h"
#include "support/UsbContract.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

using ::testing::HasSubstr;
using ::testing::StartsWith;
using Varneth::DeviceDriver::Q5T::LowLevel::Usb;
using Varneth::DeviceDriver::Q5T::LowLevel::Win32::ThrowIfUsbIoError;
using Varneth::DeviceDriver::Q5T::LowLevel::Win32::UsbWin;

// Wine has no converter: WinUSB runs only the contract suite without a device.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(UsbContractWithDevice);

namespace {

// The contract of every Usb, over WinUSB on a system without the table.
struct WinUsbAbsentBed {
    std::unique_ptr<Usb> Make() const { return std::make_unique<UsbWin>(0x0403, 0x6001); }
    std::string ClassName() const { return "Varneth::DeviceDriver::Q5T::LowLevel::Win32::UsbWin"; }
    // ERROR_INVALID_HANDLE, in the system's words.
    std::string NotOpenText() const { return UsbWin::StatusText(ERROR_INVALID_HANDLE); }
    int32_t NotOpenAbort() const { return ERROR_INVALID_HANDLE; }
};

INSTANTIATE_TYPED_TEST_SUITE_P(WinUsb, UsbContractWithoutDevice, WinUsbAbsentBed);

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
