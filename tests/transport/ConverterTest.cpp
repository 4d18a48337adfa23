// SPDX-License-Identifier: MIT
#include "Converter.h"
#include "SerialPeer.h"
#include "World.h"
#include "support/EchoPeer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using q5sim::Converter;
using q5sim::UsbStatus;

namespace {

using q5test::EchoPeer;

struct Transfer {
    UsbStatus status;
    std::vector<uint8_t> bytes;
    std::string Payload() const {
        std::string s;
        for (size_t at = 0; at < bytes.size(); at += 64)
            for (size_t i = at + 2; i < std::min(bytes.size(), at + 64); ++i)
                s.push_back(static_cast<char>(bytes[i]));
        return s;
    }
};

class ConverterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(converter.ClaimInterface(0), UsbStatus::Ok);
        ASSERT_EQ(converter.ClearHalt(0x02), UsbStatus::Ok);
        ASSERT_EQ(converter.ClearHalt(0x81), UsbStatus::Ok);
    }
    UsbStatus Vendor(uint8_t request, uint16_t value, uint16_t index = 0) {
        uint32_t transferred = 0;
        return converter.Control(0x40, request, value, index, nullptr, 0, transferred);
    }
    void SetUpLine() {
        for (auto [request, value] :
             {std::pair<uint8_t, uint16_t>{0, 0}, {0, 1}, {0, 2}, {3, 0x0034}, {4, 0x0008}})
            ASSERT_EQ(Vendor(request, value), UsbStatus::Ok);
    }
    void Send(const std::string& text) {
        uint32_t transferred = 0;
        ASSERT_EQ(converter.BulkOut(reinterpret_cast<const uint8_t*>(text.data()),
                                    static_cast<uint32_t>(text.size()), transferred),
                  UsbStatus::Ok);
        ASSERT_EQ(transferred, text.size());
    }
    Transfer Receive(uint32_t capacity = 0x20000, uint32_t timeoutMs = 1000) {
        Transfer t;
        t.bytes.resize(capacity);
        uint32_t length = 0;
        t.status = converter.BulkIn(t.bytes.data(), capacity, length, timeoutMs);
        t.bytes.resize(length);
        return t;
    }
    uint64_t Now() { return world.Clock().NowUs(); }

    q5sim::World world{1};
    EchoPeer peer;
    Converter converter{world, 0, peer};
};

TEST_F(ConverterTest, AcceptsOnlyTheLibrarysSetUp) {
    struct Case {
        uint8_t request;
        uint16_t value;
        uint16_t index;
        UsbStatus expected;
    };
    const Case cases[] = {
        {0, 0, 0, UsbStatus::Ok},        {0, 1, 0, UsbStatus::Ok},
        {0, 2, 0, UsbStatus::Ok},        {3, 0x0034, 0, UsbStatus::Ok},
        {4, 0x0008, 0, UsbStatus::Ok},   {0, 3, 0, UsbStatus::Pipe},
        {3, 0x4138, 0, UsbStatus::Pipe}, {3, 0x0034, 1, UsbStatus::Pipe},
        {4, 0x0108, 0, UsbStatus::Pipe}, {4, 0x0007, 0, UsbStatus::Pipe},
        {4, 0x1008, 0, UsbStatus::Pipe}, {9, 16, 0, UsbStatus::Pipe},
        {2, 0, 0, UsbStatus::Pipe},      {1, 0x0303, 0, UsbStatus::Pipe},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.request) << "/" << c.value << "/" << c.index);
        EXPECT_EQ(Vendor(c.request, c.value, c.index), c.expected);
    }
    uint8_t data[2] = {};
    uint32_t transferred = 0;
    EXPECT_EQ(converter.Control(0x40, 0, 0, 0, data, 2, transferred), UsbStatus::Pipe);
    EXPECT_EQ(converter.Control(0xC0, 0x0A, 0, 0, data, 1, transferred), UsbStatus::Pipe);
    EXPECT_EQ(converter.Divisor(), 0x0034);
    EXPECT_EQ(converter.DataCharacteristics(), 0x0008);
}

TEST_F(ConverterTest, LineIsReadyOnlyWithBaudAndFormat) {
    EXPECT_FALSE(converter.IsLineReady());
    Send("lost");
    EXPECT_EQ(peer.Received(), "");
    EXPECT_EQ(converter.LostBytes(), 4u);
    ASSERT_EQ(Vendor(3, 0x0034), UsbStatus::Ok);
    EXPECT_TRUE(converter.IsLineReady()); // 8N1 is the power-on format
    SetUpLine();
    Send("kept");
    EXPECT_EQ(peer.Received(), "kept");
}

TEST_F(ConverterTest, BytesToThePeerArePacedAt57600Baud) {
    SetUpLine();
    world.Clock().AdvanceUs(5000);
    Send(std::string(100, 'a'));
    ASSERT_EQ(peer.received.size(), 100u);
    // 10 bits at 57 600 baud: 173.6 µs a byte.
    EXPECT_EQ(peer.received.front().first, 5000u + 174u);
    EXPECT_EQ(peer.received.back().first, 5000u + 17362u);
    // The transmit buffer takes these without waiting...
    EXPECT_EQ(Now(), 5000u);
    // ...but a longer write waits until all but a buffer's worth has left.
    Send(std::string(1000, 'b'));
    EXPECT_EQ(peer.received.back().first, 5000u + 190973u);
    EXPECT_NEAR(double(Now()), 5000.0 + (1100 - 1 - 256) * 173.611, 2.0);
}

TEST_F(ConverterTest, IdlePollIsAStatusPacketAfterTheLatencyTime) {
    SetUpLine();
    const Transfer t = Receive();
    EXPECT_EQ(t.status, UsbStatus::Ok);
    EXPECT_EQ(t.bytes, (std::vector<uint8_t>{0x01, 0x60}));
    EXPECT_EQ(Now(), 16000u);
}

TEST_F(ConverterTest, AnswersComeInPacketsOfAtMost62DataBytes) {
    SetUpLine();
    const std::string text = [] {
        std::string s;
        for (int i = 0; i < 200; ++i)
            s.push_back(static_cast<char>('A' + i % 26));
        return s;
    }();
    Send(text);
    const Transfer t = Receive();
    EXPECT_EQ(t.status, UsbStatus::Ok);
    ASSERT_EQ(t.bytes.size(), 3u * 64 + 2 + 14);
    for (size_t at = 0; at < t.bytes.size(); at += 64) {
        EXPECT_EQ(t.bytes[at], 0x01);
        EXPECT_EQ(t.bytes[at + 1], 0x60);
    }
    EXPECT_EQ(t.Payload(), text);
    // Each byte is back two byte times after it was sent; the short packet follows a
    // latency time after the last full packet, which left with the 186th byte.
    EXPECT_NEAR(double(Now()), 187 * 173.611 + 16000, 2.0);
}

TEST_F(ConverterTest, ShortAnswerWaitsForTheLatencyTime) {
    SetUpLine();
    Send("ok\r");
    world.Clock().AdvanceUs(3000);
    const Transfer t = Receive();
    EXPECT_EQ(t.Payload(), "ok\r");
    EXPECT_EQ(t.bytes.size(), 5u);
    EXPECT_EQ(Now(), 19000u);
}

TEST_F(ConverterTest, TransferEndsWhenTheBufferIsFull) {
    SetUpLine();
    Send(std::string(200, 'z'));
    world.Clock().AdvanceUs(40000);
    Transfer t = Receive(64);
    EXPECT_EQ(t.status, UsbStatus::Ok);
    EXPECT_EQ(t.bytes.size(), 64u);
    // A second full packet does not fit: the device overruns the buffer.
    t = Receive(100);
    EXPECT_EQ(t.status, UsbStatus::Overflow);
    EXPECT_EQ(t.bytes.size(), 64u);
    t = Receive();
    EXPECT_EQ(t.status, UsbStatus::Ok);
    EXPECT_EQ(t.Payload(), std::string(76, 'z'));
}

TEST_F(ConverterTest, FaultsOnTheLine) {
    SetUpLine();
    converter.DropBytes(true, 2);
    converter.CorruptBytes(true, 1);
    Send("abcd");
    EXPECT_EQ(Receive().Payload(), std::string("\x9c") + "d");

    converter.DropBytes(false, 1);
    converter.CorruptBytes(false, 1);
    Send("xyz");
    EXPECT_EQ(peer.Received().substr(4), "\x86z");
    Receive();

    converter.InjectStray("??");
    EXPECT_EQ(Receive().Payload(), "??");

    // Cleared faults strike nothing more; stray bytes already on the line still arrive.
    converter.InjectStray("!");
    converter.DropBytes(true, 5);
    converter.CorruptBytes(false, 5);
    converter.OneByteTail(3);
    converter.ClearStatusBit(3);
    converter.WithholdEnd(3);
    converter.ClearFaults();
    Send("ok");
    EXPECT_EQ(peer.Received().substr(6), "ok");
    const Transfer t = Receive();
    EXPECT_EQ(t.status, UsbStatus::Ok);
    EXPECT_EQ(t.bytes.size(), 5u);
    EXPECT_EQ(t.bytes[0], 0x01);
    EXPECT_EQ(t.Payload(), "!ok");
}

TEST_F(ConverterTest, OneByteTailAndClearStatusBit) {
    SetUpLine();
    converter.InjectStray(std::string(70, 's'));
    converter.OneByteTail(1);
    Transfer t = Receive();
    ASSERT_EQ(t.bytes.size(), 65u);
    EXPECT_EQ(t.bytes[64], 0x01);
    converter.ClearStatusBit(1);
    t = Receive();
    EXPECT_EQ(t.bytes.size(), 10u);
    EXPECT_EQ(t.bytes[0], 0x00);
    EXPECT_EQ(t.Payload(), std::string(8, 's'));
    EXPECT_EQ(Receive().bytes[0], 0x01);
}

TEST_F(ConverterTest, WithheldEndTimesOutWithTheFullPackets) {
    SetUpLine();
    converter.InjectStray(std::string(100, 'w'));
    converter.WithholdEnd(1);
    const uint64_t start = Now();
    Transfer t = Receive();
    EXPECT_EQ(t.status, UsbStatus::Timeout);
    EXPECT_EQ(t.bytes.size(), 64u);
    EXPECT_EQ(Now() - start, 1000000u);
    t = Receive();
    EXPECT_EQ(t.status, UsbStatus::Ok);
    EXPECT_EQ(t.Payload(), std::string(38, 'w'));
}

TEST_F(ConverterTest, UnpluggedEverythingFailsAndReplugNeedsANewSetUp) {
    SetUpLine();
    converter.SetUnplugged(true);
    uint32_t n = 0;
    uint8_t buffer[64];
    EXPECT_EQ(converter.BulkIn(buffer, 64, n, 1000), UsbStatus::NoDevice);
    EXPECT_EQ(converter.BulkOut(buffer, 1, n), UsbStatus::NoDevice);
    EXPECT_EQ(Vendor(0, 0), UsbStatus::NoDevice);
    EXPECT_EQ(converter.ClaimInterface(0), UsbStatus::NoDevice);
    converter.SetUnplugged(false);
    EXPECT_EQ(converter.BulkIn(buffer, 64, n, 1000), UsbStatus::NotFound);
    EXPECT_EQ(converter.ClaimInterface(0), UsbStatus::Ok);
    EXPECT_FALSE(converter.IsLineReady());
}

TEST_F(ConverterTest, ClaimIsExclusiveAndNeedsConfigurationOne) {
    EXPECT_EQ(converter.ClaimInterface(0), UsbStatus::Busy);
    EXPECT_EQ(converter.SetConfiguration(1), UsbStatus::Busy);
    EXPECT_EQ(converter.ReleaseInterface(0), UsbStatus::Ok);
    EXPECT_EQ(converter.ClaimInterface(1), UsbStatus::NotFound);
    EXPECT_EQ(converter.SetConfiguration(0), UsbStatus::Ok);
    EXPECT_EQ(converter.ClaimInterface(0), UsbStatus::NotFound);
    EXPECT_EQ(converter.SetConfiguration(2), UsbStatus::NotFound);
    EXPECT_EQ(converter.ClearHalt(0x81), UsbStatus::NotFound);
}

TEST_F(ConverterTest, DescriptorsAndSerialNumber) {
    const std::vector<uint8_t> all = converter.Descriptors();
    ASSERT_EQ(all.size(), 18u + 32u);
    EXPECT_EQ(all[8] | (all[9] << 8), Converter::DefaultVendorId);
    EXPECT_EQ(all[10] | (all[11] << 8), Converter::DefaultProductId);
    EXPECT_EQ(all[18 + 2], 32);
    uint8_t buffer[255] = {};
    uint32_t got = 0;
    ASSERT_EQ(converter.Control(0x80, 6, 0x0100, 0, buffer, 18, got), UsbStatus::Ok);
    ASSERT_EQ(got, 18u);
    ASSERT_EQ(buffer[16], 3);
    ASSERT_EQ(converter.Control(0x80, 6, 0x0303, 0, buffer, 255, got), UsbStatus::Ok);
    EXPECT_EQ(got, 2u + 2 * 8);
    EXPECT_EQ(std::string(buffer + 2, buffer + got), std::string("1\0"
                                                                 "0\0"
                                                                 "0\0"
                                                                 "0\0"
                                                                 "0\0"
                                                                 "0\0"
                                                                 "0\0"
                                                                 "1\0",
                                                                 16));
    converter.SetSerialNumber("");
    ASSERT_EQ(converter.Control(0x80, 6, 0x0100, 0, buffer, 18, got), UsbStatus::Ok);
    EXPECT_EQ(buffer[16], 0);
    EXPECT_EQ(converter.Control(0x80, 6, 0x0303, 0, buffer, 255, got), UsbStatus::Pipe);
}

} // namespace
