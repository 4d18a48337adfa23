// SPDX-License-Identifier: MIT
#include "SerialUSB/SerialUSB.h"
#include "World.h"
#include "q5TableExceptions.h"
#include "support/ScriptedUsb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using q5test::PackTransfer;
using q5test::ScriptedUsb;
using Varneth::DeviceDriver::Q5T::LowLevel::SerialUSB;
using Varneth::Utilities::Exceptions::LengthException;
using Varneth::Utilities::Tools::SmartPointer;

namespace {

std::string Bytes(size_t n, size_t seed = 0) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 7 + seed) & 0xFF);
    return s;
}

class SerialLink : public ::testing::Test {
protected:
    void SetUp() override {
        q5sim::World::Reset();
        link.OpenDevice(0);
    }
    uint64_t NowMs() { return q5sim::World::Get().Clock().NowMs(); }

    SmartPointer<ScriptedUsb> usb{new ScriptedUsb};
    SerialUSB link{usb};
};

TEST_F(SerialLink, InitComSendsTheFiveConverterRequestsInOrder) {
    link.InitCom();
    const std::vector<ScriptedUsb::ControlRequest> expected = {{0, 0, 0, false, 0},
                                                               {0, 1, 0, false, 0},
                                                               {0, 2, 0, false, 0},
                                                               {3, 0x0034, 0, false, 0},
                                                               {4, 0x0008, 0, false, 0}};
    EXPECT_EQ(usb->Requests(), expected);
}

TEST_F(SerialLink, WriteStringIsOneBulkOutOfTheUnchangedBytes) {
    const std::string frame("\x02M0\x00\xff\r", 6);
    link.WriteString(frame);
    link.WriteString(Bytes(300));
    ASSERT_EQ(usb->Writes().size(), 2u);
    EXPECT_EQ(usb->Writes()[0], frame);
    EXPECT_EQ(usb->Writes()[1], Bytes(300));
}

// Transfers of every shape the converter produces: the payload comes out whole and in
// order, the status bytes of every packet removed.
TEST_F(SerialLink, CompactsFullAndShortPackets) {
    for (size_t length : {1u, 61u, 62u, 63u, 124u, 200u, 4000u, 131072u / 64u * 62u - 62u}) {
        SCOPED_TRACE(length);
        const std::string payload = Bytes(length, length);
        usb->QueuePayload(payload);
        EXPECT_EQ(link.Read(static_cast<int32_t>(length), 100), payload);
        EXPECT_EQ(usb->Pending(), 0u);
    }
}

TEST_F(SerialLink, TransferOfExactlyFullPacketsYieldsAllTheirData) {
    // 64·k bytes with no short packet behind them, and 64·k + 2 with a status-only tail.
    const std::string payload = Bytes(3 * 62);
    std::vector<uint8_t> full = PackTransfer(payload);
    full.resize(3 * 64);
    usb->QueueRaw(full);
    EXPECT_EQ(link.Read(3 * 62, 0), payload);

    usb->QueuePayload(payload);
    EXPECT_EQ(link.Read(3 * 62, 0), payload);

    // A transfer that fills the whole cache with full packets.
    const std::string most = Bytes(SerialUSB::CacheSize / 64 * 62, 3);
    std::vector<uint8_t> whole = PackTransfer(most);
    whole.resize(SerialUSB::CacheSize);
    usb->QueueRaw(whole);
    EXPECT_EQ(link.Read(static_cast<int32_t>(most.size()), 0), most);
}

TEST_F(SerialLink, TwoFullPacketsAndAStatusTailYield124Bytes) {
    const std::string payload = Bytes(124);
    ASSERT_EQ(PackTransfer(payload).size(), 130u);
    usb->QueuePayload(payload);
    usb->QueuePayload("more");
    EXPECT_EQ(link.Read(200, 0), payload + "more");
}

TEST_F(SerialLink, OneByteTailFailsAndKeepsTheFullPacketsData) {
    const std::string payload = Bytes(62 * 2);
    usb->QueueOneByteTail(payload);
    try {
        link.Read(10, 0);
        FAIL() << "no failure";
    } catch (const LengthException& e) {
        EXPECT_STREQ(e.what(), "last package contains only one byte");
        ASSERT_GE(e.Trace().size(), 2u);
        EXPECT_EQ(e.Trace()[0].rfind(
                      "::Varneth::DeviceDriver::Q5T::LowLevel::SerialUSB::RefreshCache(): ", 0),
                  0u)
            << e.Trace()[0];
        EXPECT_EQ(
            e.Trace()[1].rfind("::Varneth::DeviceDriver::Q5T::LowLevel::SerialUSB::Read(): ", 0),
            0u);
    }
    // The data of the full packets stays; the lone status byte is not data.
    EXPECT_EQ(link.Read(1000, 0), payload);
}

// The budget is the time-out in 16 ms polls, rounded to the nearest, at least 5; each idle
// poll spends one and takes a latency time.
TEST_F(SerialLink, IdleReadSpendsItsBudgetInPolls) {
    struct Case {
        uint32_t timeoutMs;
        int polls;
    };
    for (const Case c :
         {Case{0, 5}, Case{79, 5}, Case{88, 6}, Case{100, 6}, Case{2000, 125}, Case{60000, 3750}}) {
        SCOPED_TRACE(c.timeoutMs);
        const int readsBefore = usb->Reads();
        const uint64_t before = NowMs();
        EXPECT_EQ(link.Read(5, c.timeoutMs), "");
        EXPECT_EQ(usb->Reads() - readsBefore, c.polls);
        EXPECT_EQ(NowMs() - before, uint64_t(c.polls) * ScriptedUsb::LatencyMs);
    }
}

TEST_F(SerialLink, PollsThatBringDataCostNothing) {
    for (int i = 0; i < 8; ++i) {
        usb->QueueIdle();
        usb->QueuePayload(std::string(1, char('a' + i)));
    }
    // A budget of 6: only the idle polls count, so five data transfers get through before
    // the sixth idle poll ends the call; the rest waits for the next one.
    EXPECT_EQ(link.Read(8, 100), "abcde");
    EXPECT_EQ(usb->Reads(), 11);
    EXPECT_EQ(link.Read(8, 0), "fgh");
}

TEST_F(SerialLink, BytesOfTheLastAttemptStayForTheNextRead) {
    usb->QueueIdle(4);
    usb->QueueClearBit0("late");
    // Attempt 5 of 5 brings data with bit 0 clear: the budget is spent, the transfer taken.
    EXPECT_EQ(link.Read(4, 0), "");
    EXPECT_EQ(usb->Reads(), 5);
    EXPECT_EQ(link.Read(4, 0), "late");
    EXPECT_EQ(usb->Reads(), 5);
}

TEST_F(SerialLink, ClearBit0IsAnIdlePollUnlessItIsTheLastAttempt) {
    usb->QueueClearBit0("noise");
    usb->QueuePayload("data");
    EXPECT_EQ(link.Read(4, 0), "data");
    EXPECT_EQ(usb->Reads(), 2);
}

TEST_F(SerialLink, BytesAreKeptAcrossReadCalls) {
    usb->QueuePayload("abcdef");
    EXPECT_EQ(link.Read(3, 100), "abc");
    const int reads = usb->Reads();
    EXPECT_EQ(link.Read(3, 100), "def");
    EXPECT_EQ(usb->Reads(), reads);
}

TEST_F(SerialLink, ReadAssemblesCountFromSeveralTransfers) {
    usb->QueuePayload("ab");
    usb->QueueIdle(2);
    usb->QueuePayload("cde");
    EXPECT_EQ(link.Read(4, 100), "abcd");
    EXPECT_EQ(link.Read(4, 0), "e");
}

TEST_F(SerialLink, ReadOfNothingTouchesNoDevice) {
    const size_t calls = usb->Calls().size();
    EXPECT_EQ(link.Read(0, 2000), "");
    EXPECT_EQ(link.Read(-3, 2000), "");
    EXPECT_EQ(usb->Calls().size(), calls);
}

TEST_F(SerialLink, ClearCacheDiscardsEverything) {
    usb->QueuePayload("old");
    EXPECT_EQ(link.Read(1, 0), "o");
    usb->QueuePayload("stale answer");
    link.ClearCache();
    EXPECT_EQ(usb->Reads(), 2);
    usb->QueuePayload("new");
    EXPECT_EQ(link.Read(3, 0), "new");
}

TEST_F(SerialLink, ClearCacheStopsAfterTenIdlePolls) {
    link.ClearCache();
    EXPECT_EQ(usb->Reads(), 10);
    EXPECT_EQ(NowMs(), 10u * ScriptedUsb::LatencyMs);
}

TEST_F(SerialLink, RefreshCacheThatIsNotQuietTimesOut) {
    int32_t budget = 3;
    try {
        link.RefreshCache(budget, false);
        FAIL() << "no time-out";
    } catch (const CommunicationTimeoutException& e) {
        EXPECT_STREQ(e.what(), "Timeout during read.");
    }
    EXPECT_EQ(budget, 0);
    EXPECT_EQ(usb->Reads(), 3);
}

TEST_F(SerialLink, SerialNumberIsTheDevicesTextCutTo127) {
    EXPECT_EQ(link.SerialNumber(), "12345678");
    usb->SetSerialNumber("");
    EXPECT_EQ(link.SerialNumber(), "");
    usb->SetSerialNumber(std::string(200, '7'));
    EXPECT_EQ(link.SerialNumber(), std::string(127, '7'));
}

TEST_F(SerialLink, UsbFailuresPassThroughWithTheirText) {
    usb->FailNext(ScriptedUsb::Operation::Read, "Error in UsbIo function: \"ReadSync\" Error: x");
    try {
        link.Read(1, 0);
        FAIL();
    } catch (const CommunicationException& e) {
        EXPECT_STREQ(e.what(), "Error in UsbIo function: \"ReadSync\" Error: x");
        EXPECT_EQ(e.Trace().back().rfind(
                      "::Varneth::DeviceDriver::Q5T::LowLevel::SerialUSB::Read(): ", 0),
                  0u);
    }
}

TEST_F(SerialLink, OpenDeviceOnAnOpenLinkClosesFirst) {
    link.OpenDevice(0);
    EXPECT_EQ(usb->Calls(), (std::vector<std::string>{"Open 0", "Close", "Open 0"}));
    link.CloseDevice();
    link.CloseDevice();
    EXPECT_EQ(usb->Calls().back(), "Close");
    EXPECT_EQ(usb->Calls().size(), 4u);
    EXPECT_FALSE(link.IsOpen());
}

TEST_F(SerialLink, FailedOpenLeavesTheLinkClosed) {
    try {
        link.OpenDevice(1);
        FAIL();
    } catch (const CommunicationException& e) {
        EXPECT_STREQ(e.what(), "Unable to open device");
    }
    EXPECT_FALSE(link.IsOpen());
}

TEST(SerialLinkClosed, OperationsFailWithoutDeviceTraffic) {
    SmartPointer<ScriptedUsb> usb(new ScriptedUsb);
    SerialUSB link(usb);
    usb->QueuePayload("abc");
    const std::vector<std::function<void()>> operations = {
        [&] { link.InitCom(); }, [&] { link.WriteString("x"); }, [&] { link.Read(3, 100); },
        [&] { link.ThrowIfNotOpen(); }};
    for (const auto& operation : operations) {
        try {
            operation();
            ADD_FAILURE() << "no failure";
        } catch (const CommunicationException& e) {
            EXPECT_STREQ(e.what(), "Connection to device not established");
        }
    }
    EXPECT_TRUE(usb->Calls().empty());
}

TEST(SerialLinkClosed, CacheSurvivesCloseAndReopen) {
    SmartPointer<ScriptedUsb> usb(new ScriptedUsb);
    SerialUSB link(usb);
    link.OpenDevice(0);
    usb->QueuePayload("abcd");
    EXPECT_EQ(link.Read(2, 0), "ab");
    link.CloseDevice();
    link.OpenDevice(0);
    EXPECT_EQ(link.Read(2, 0), "cd");
}

TEST(SerialLinkClosed, DestructionClosesAnOpenLink) {
    SmartPointer<ScriptedUsb> usb(new ScriptedUsb);
    {
        SerialUSB link(usb);
        link.OpenDevice(0);
    }
    EXPECT_FALSE(usb->IsOpen());
    EXPECT_EQ(usb->Calls().back(), "Close");
}

} // namespace
