// SPDX-License-Identifier: MIT
#include "SerialUSB/Simulated/SimulatedUsb.h"
#include "Converter.h"
#include "SerialUSB/SerialUSB.h"
#include "World.h"
#include "q5TableExceptions.h"
#include "q5sim_converter.h"
#include "support/FailureText.h"
#include "support/UsbContract.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using Varneth::DeviceDriver::Q5T::LowLevel::SerialUSB;
using Varneth::DeviceDriver::Q5T::LowLevel::SimulatedUsb;
using Varneth::Utilities::Exceptions::LengthException;

using q5test::FailureText;
using Varneth::DeviceDriver::Q5T::LowLevel::Usb;

namespace {

// The simulated table's link as the connection manager sets it up. The firmware does not
// speak here: stray bytes stand in for what the table sends.
class SimulatedLink : public ::testing::Test {
protected:
    void SetUp() override {
        q5sim::World::Reset();
        link.OpenDevice(0);
        link.ClearCache();
        link.InitCom();
    }
    q5sim::Converter& Converter() { return q5sim::World::Get().GetConverter(0); }
    uint64_t NowMs() { return q5sim::World::Get().Clock().NowMs(); }

    SerialUSB link;
};

TEST_F(SimulatedLink, InitComSetsUpTheLine) {
    EXPECT_EQ(q5sim_converter_line_ready(0), 1);
    EXPECT_TRUE(Converter().IsClaimed());
    link.CloseDevice();
    EXPECT_FALSE(Converter().IsClaimed());
}

TEST_F(SimulatedLink, IdleReadTakesItsPollsInSimulatedTime) {
    const uint64_t start = NowMs();
    EXPECT_EQ(link.Read(4, 100), "");
    EXPECT_EQ(NowMs() - start, 6u * 16u);
}

TEST_F(SimulatedLink, TableBytesArriveInOrderAcrossReads) {
    const std::string answer = "\x02"
                               "A0123\r" +
                               std::string(150, 'p');
    ASSERT_EQ(q5sim_converter_inject_stray(0, answer.data(), int(answer.size())), 0);
    EXPECT_EQ(link.Read(7, 100), answer.substr(0, 7));
    EXPECT_EQ(link.Read(1000, 100), answer.substr(7));
}

TEST_F(SimulatedLink, BytesBeforeATimeOutAreHandedOn) {
    q5sim_converter_inject_stray(0, std::string(100, 'w').data(), 100);
    q5sim_converter_withhold_end(0, 1);
    const uint64_t start = NowMs();
    EXPECT_EQ(link.Read(62, 0), std::string(62, 'w'));
    EXPECT_EQ(NowMs() - start, 1000u);
    EXPECT_EQ(link.Read(100, 0), std::string(38, 'w'));
}

TEST_F(SimulatedLink, OneByteTailFails) {
    q5sim_converter_inject_stray(0, std::string(70, 't').data(), 70);
    q5sim_converter_one_byte_tail(0, 1);
    EXPECT_THROW(link.Read(70, 0), LengthException);
    EXPECT_EQ(link.Read(70, 0), std::string(70, 't'));
}

TEST_F(SimulatedLink, TransferWithStatusBitClearIsNoData) {
    q5sim_converter_inject_stray(0, "noise", 5);
    q5sim_converter_clear_status_bit(0, 1);
    EXPECT_EQ(link.Read(5, 100), "");
    q5sim_converter_inject_stray(0, "data", 4);
    EXPECT_EQ(link.Read(4, 100), "data");
}

TEST_F(SimulatedLink, SerialNumberIsDecimal) {
    EXPECT_EQ(link.SerialNumber(), "10000001");
    q5sim_converter_set_serial(0, nullptr);
    EXPECT_EQ(link.SerialNumber(), "");
    q5sim_converter_set_serial(0, "123");
    EXPECT_EQ(link.SerialNumber(), "123");
}

TEST_F(SimulatedLink, UnpluggedEveryCallFails) {
    ASSERT_EQ(q5sim_converter_unplug(0, 1), 0);
    const std::string gone = "No such device (it may have been disconnected)";
    EXPECT_EQ(FailureText([&] { link.Read(1, 0); }),
              "Error in UsbIo function: \"ReadSync\" Error: " + gone);
    EXPECT_EQ(FailureText([&] { link.WriteString("x"); }),
              "Error in UsbIo function: \"WriteSync\" Error: " + gone);
    EXPECT_EQ(FailureText([&] { link.InitCom(); }),
              "Error in UsbIo function: \"ClassOrVendorOutRequest\" Error: " + gone);
    EXPECT_EQ(FailureText([&] { link.SerialNumber(); }),
              "Error in UsbIo function: \"GetDeviceDescriptor\" Error: " + gone);
    EXPECT_EQ(FailureText([&] { link.OpenDevice(0); }), "Unable to open device");
    EXPECT_FALSE(link.IsOpen());
    // Plugged in again it opens and must be set up anew.
    q5sim_converter_unplug(0, 0);
    link.OpenDevice(0);
    EXPECT_EQ(q5sim_converter_line_ready(0), 0);
    link.InitCom();
    EXPECT_EQ(q5sim_converter_line_ready(0), 1);
}

TEST_F(SimulatedLink, WorldRebuiltUnderAnOpenLinkFailsCleanly) {
    q5sim::World::Reset();
    EXPECT_EQ(FailureText([&] { link.Read(1, 0); }),
              "Error in UsbIo function: \"ReadSync\" Error: Entity not found");
    link.CloseDevice();
    link.OpenDevice(0);
}

TEST(SimulatedUsbDevice, OpenFailsForAMissingOrBusyDevice) {
    q5sim::World::Reset();
    SimulatedUsb usb(q5sim::Converter::DefaultVendorId, q5sim::Converter::DefaultProductId);
    EXPECT_EQ(FailureText([&] { usb.Open(1); }), "Unable to open device");
    usb.Open(0);
    EXPECT_EQ(FailureText([&] { usb.Open(0); }), "Unable to open device");
    SimulatedUsb other(q5sim::Converter::DefaultVendorId, q5sim::Converter::DefaultProductId);
    EXPECT_EQ(FailureText([&] { other.Open(0); }), "Unable to open device");
    SimulatedUsb wrongIds(0x1234, 0x5678);
    EXPECT_EQ(FailureText([&] { wrongIds.Open(0); }), "Unable to open device");
    uint16_t count = 0;
    EXPECT_EQ(FailureText([&] { wrongIds.Scan(count); }), "No device connected.");
    usb.Scan(count);
    EXPECT_EQ(count, 1u);
}

TEST(SimulatedUsbDevice, RefusedRequestIsAFailingControlTransfer) {
    q5sim::World::Reset();
    SimulatedUsb usb(q5sim::Converter::DefaultVendorId, q5sim::Converter::DefaultProductId);
    usb.Open(0);
    const std::string refused = "Pipe error (request refused by the converter)";
    EXPECT_EQ(FailureText([&] { usb.DeviceIo(9, 16, 0, false, nullptr, 0); }),
              "Error in UsbIo function: \"ClassOrVendorOutRequest\" Error: " + refused);
    uint8_t latency = 0;
    EXPECT_EQ(FailureText([&] { usb.DeviceIo(10, 0, 0, true, &latency, 1); }),
              "Error in UsbIo function: \"ClassOrVendorInRequest\" Error: " + refused);
    EXPECT_EQ(usb.Abort(3), 0);
    usb.Close();
    usb.Close();
    EXPECT_NE(usb.Abort(1), 0);
}

TEST(SimulatedUsbDevice, BytesWrittenBeforeTheLineIsSetUpAreLost) {
    q5sim::World::Reset();
    SerialUSB link;
    link.OpenDevice(0);
    link.WriteString("early");
    EXPECT_EQ(q5sim::World::Get().GetConverter(0).LostBytes(), 5u);
    link.InitCom();
    link.WriteString("late");
    EXPECT_EQ(q5sim::World::Get().GetConverter(0).LostBytes(), 5u);
}

// The contract of every Usb, over the simulated table's converter.
struct SimulatedAbsentBed {
    SimulatedAbsentBed() { q5sim::World::Reset(); }
    std::unique_ptr<Usb> Make() const { return std::make_unique<SimulatedUsb>(0xFFFE, 0xFFFD); }
    std::string ClassName() const { return "Varneth::DeviceDriver::Q5T::LowLevel::SimulatedUsb"; }
    std::string NotOpenText() const { return q5sim::UsbStatusText(q5sim::UsbStatus::NoDevice); }
    int32_t NotOpenAbort() const { return -1; }
};

struct SimulatedBed {
    SimulatedBed() { q5sim::World::Reset(); }
    std::unique_ptr<Usb> Make() const {
        return std::make_unique<SimulatedUsb>(q5sim::Converter::DefaultVendorId,
                                              q5sim::Converter::DefaultProductId);
    }
    q5sim::Converter& Converter() const { return q5sim::World::Get().GetConverter(0); }
    std::string TimeoutText() const { return q5sim::UsbStatusText(q5sim::UsbStatus::Timeout); }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Simulated, UsbContractWithoutDevice, SimulatedAbsentBed);
INSTANTIATE_TYPED_TEST_SUITE_P(Simulated, UsbContractWithDevice, SimulatedBed);

TEST(SimulatedUsbDevice, ControlApiRefusesUnknownTables) {
    q5sim::World::Reset();
    EXPECT_EQ(q5sim_converter_line_ready(1), -1);
    EXPECT_EQ(q5sim_converter_unplug(-1, 1), -1);
    EXPECT_EQ(q5sim_converter_inject_stray(7, "x", 1), -1);
}

} // namespace
