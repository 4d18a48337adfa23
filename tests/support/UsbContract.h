// SPDX-License-Identifier: MIT
#pragma once
// The contract of Usb (SerialUSB/Usb.h) as typed test suites, one instantiation per
// implementation that can run here. Header-only; include it in one file of a test
// executable and instantiate the suites there with a bed:
//
//   UsbContractWithoutDevice<Bed>: Bed() sets the scene; Bed::Make() builds the
//   implementation for a converter that is not there; Bed::ClassName() is its qualified
//   class name; Bed::NotOpenText() the stack's description of a device that is not open
//   (what follows " Error: "); Bed::NotOpenAbort() Abort's status on a closed device.
//
//   UsbContractWithDevice<Bed>: Bed() provides one converter; Bed::Make() builds the
//   implementation that reaches it as device 0; Bed::Converter() is the simulated converter
//   behind it; Bed::TimeoutText() the stack's description of a bulk transfer's time-out.
#include "Converter.h"
#include "SerialUSB/Usb.h"
#include "q5TableExceptions.h"
#include "support/FailureText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The suites stand outside any namespace, where GoogleTest's instantiation finds them.

template <class Bed>
class UsbContractWithoutDevice : public ::testing::Test {
protected:
    Bed bed;
};

TYPED_TEST_SUITE_P(UsbContractWithoutDevice);

TYPED_TEST_P(UsbContractWithoutDevice, OpenFailsAndLeavesNothingOpen) {
    std::unique_ptr<Varneth::DeviceDriver::Q5T::LowLevel::Usb> usb = this->bed.Make();
    try {
        usb->Open(0);
        FAIL() << "opened a device that is not there";
    } catch (const CommunicationException& e) {
        EXPECT_STREQ(e.what(), "Unable to open device");
        ASSERT_FALSE(e.Trace().empty());
        EXPECT_EQ(e.Trace().back().rfind("::" + this->bed.ClassName() + "::Open(): ", 0), 0u)
            << e.Trace().back();
    }
    // A failed Open leaves nothing open: the next one fails the same way, not as a second
    // open of an open device, and Close has nothing to close.
    EXPECT_EQ(q5test::FailureText([&] { usb->Open(0); }), "Unable to open device");
    EXPECT_NO_THROW(usb->Close());
    EXPECT_EQ(q5test::FailureText([&] { usb->Open(65535); }), "Unable to open device");
}

TYPED_TEST_P(UsbContractWithoutDevice, ScanFindsNoDeviceAndKeepsTheCount) {
    std::unique_ptr<Varneth::DeviceDriver::Q5T::LowLevel::Usb> usb = this->bed.Make();
    uint16_t count = 7;
    EXPECT_EQ(q5test::FailureText([&] { usb->Scan(count); }), "No device connected.");
    EXPECT_EQ(count, 7u);
}

TYPED_TEST_P(UsbContractWithoutDevice, OperationsOnAClosedDeviceFailWithTheirLabels) {
    std::unique_ptr<Varneth::DeviceDriver::Q5T::LowLevel::Usb> usb = this->bed.Make();
    uint8_t buffer[64] = {};
    uint32_t length = sizeof buffer;
    char serial[128] = "unchanged";
    const struct {
        const char* label;
        std::function<void()> operation;
    } cases[] = {
        {"ReadSync", [&] { usb->Read(1, buffer, length); }},
        {"WriteSync", [&] { usb->Write(2, buffer, 8); }},
        {"ClassOrVendorInRequest", [&] { usb->DeviceIo(0x05, 0, 0, true, buffer, 2); }},
        {"ClassOrVendorOutRequest", [&] { usb->DeviceIo(0x03, 0x4138, 0, false, nullptr, 0); }},
        {"ClassOrVendorOutRequest",
         [&] { usb->DeviceIoSpecial(99, 0x00, 0, 0, false, nullptr, 0); }},
        {"GetDeviceDescriptor", [&] { usb->GetSerialNumber(serial, sizeof serial); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(q5test::FailureText(c.operation), "Error in UsbIo function: \"" +
                                                        std::string(c.label) +
                                                        "\" Error: " + this->bed.NotOpenText());
    }
    EXPECT_EQ(length, 0u);
    EXPECT_STREQ(serial, "unchanged");
}

TYPED_TEST_P(UsbContractWithoutDevice, AbortReportsAStatusAndIgnoresUnknownTargets) {
    std::unique_ptr<Varneth::DeviceDriver::Q5T::LowLevel::Usb> usb = this->bed.Make();
    for (int16_t which : {0, 1, 2})
        EXPECT_EQ(usb->Abort(which), this->bed.NotOpenAbort()) << which;
    EXPECT_NE(this->bed.NotOpenAbort(), 0);
    for (int16_t which : {-1, 3})
        EXPECT_EQ(usb->Abort(which), 0) << which;
    usb->Close();
    usb->Close();
}

REGISTER_TYPED_TEST_SUITE_P(UsbContractWithoutDevice, OpenFailsAndLeavesNothingOpen,
                            ScanFindsNoDeviceAndKeepsTheCount,
                            OperationsOnAClosedDeviceFailWithTheirLabels,
                            AbortReportsAStatusAndIgnoresUnknownTargets);

template <class Bed>
class UsbContractWithDevice : public ::testing::Test {
protected:
    // The converter's line set-up: reset, purge both ways, 57 600 baud, 8N1.
    void SetUpLine(Varneth::DeviceDriver::Q5T::LowLevel::Usb& usb) {
        const std::pair<uint8_t, uint16_t> requests[] = {
            {0, 0}, {0, 1}, {0, 2}, {3, 0x0034}, {4, 0x0008}};
        for (const auto& [request, value] : requests)
            usb.DeviceIo(request, value, 0, false, nullptr, 0);
    }

    Bed bed;
};

TYPED_TEST_SUITE_P(UsbContractWithDevice);

TYPED_TEST_P(UsbContractWithDevice, ASecondOpenIsRefusedAndTheFirstStaysOpen) {
    std::unique_ptr<Varneth::DeviceDriver::Q5T::LowLevel::Usb> usb = this->bed.Make();
    usb->Open(0);
    EXPECT_TRUE(this->bed.Converter().IsClaimed());
    EXPECT_EQ(q5test::FailureText([&] { usb->Open(0); }), "Unable to open device");
    EXPECT_TRUE(this->bed.Converter().IsClaimed());
    // Still usable: DeviceIoSpecial is DeviceIo.
    usb->DeviceIoSpecial(0xDEADBEEF, 3, 0x0034, 0, false, nullptr, 0);
    EXPECT_EQ(this->bed.Converter().Divisor(), 0x0034);
    usb->Close();
    EXPECT_FALSE(this->bed.Converter().IsClaimed());
    usb->Open(0);
    EXPECT_TRUE(this->bed.Converter().IsClaimed());
}

TYPED_TEST_P(UsbContractWithDevice, CloseAbortsReleasesAndIsHarmlessTwice) {
    std::unique_ptr<Varneth::DeviceDriver::Q5T::LowLevel::Usb> usb = this->bed.Make();
    usb->Open(0);
    for (int16_t which : {0, 1, 2})
        EXPECT_EQ(usb->Abort(which), 0) << which;
    usb->Close();
    EXPECT_FALSE(this->bed.Converter().IsClaimed());
    EXPECT_NE(usb->Abort(1), 0);
    EXPECT_NO_THROW(usb->Close());
}

TYPED_TEST_P(UsbContractWithDevice, BytesBeforeATimeOutAreDeliveredAndNoneIsAFailure) {
    std::unique_ptr<Varneth::DeviceDriver::Q5T::LowLevel::Usb> usb = this->bed.Make();
    usb->Open(0);
    this->SetUpLine(*usb);
    std::vector<uint8_t> buffer(0x20000);
    uint32_t length = 0;
    // Drain what the set-up left: the converter's idle status packet.
    length = uint32_t(buffer.size());
    usb->Read(1, buffer.data(), length);

    this->bed.Converter().InjectStray(std::string(100, 'w'));
    this->bed.Converter().WithholdEnd(1);
    length = uint32_t(buffer.size());
    EXPECT_NO_THROW(usb->Read(1, buffer.data(), length));
    // The full packets that came before the time-out, each led by its two status bytes.
    ASSERT_GT(length, 0u);
    EXPECT_EQ(length % 64, 0u);
    std::string data;
    for (uint32_t at = 0; at < length; at += 64)
        data.append(buffer.begin() + at + 2, buffer.begin() + at + 64);
    length = uint32_t(buffer.size());
    usb->Read(1, buffer.data(), length);
    ASSERT_GE(length, 2u);
    data.append(buffer.begin() + 2, buffer.begin() + length);
    EXPECT_EQ(data, std::string(100, 'w'));

    this->bed.Converter().WithholdEnd(1);
    length = uint32_t(buffer.size());
    EXPECT_EQ(q5test::FailureText([&] { usb->Read(1, buffer.data(), length); }),
              "Error in UsbIo function: \"ReadSync\" Error: " + this->bed.TimeoutText());
    EXPECT_EQ(length, 0u);
}

REGISTER_TYPED_TEST_SUITE_P(UsbContractWithDevice, ASecondOpenIsRefusedAndTheFirstStaysOpen,
                            CloseAbortsReleasesAndIsHarmlessTwice,
                            BytesBeforeATimeOutAreDeliveredAndNoneIsAFailure);
