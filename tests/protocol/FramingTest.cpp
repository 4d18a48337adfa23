// SPDX-License-Identifier: MIT
// Frames, answers, matching and retries on a scripted link: the exact bytes each way and the
// simulated time every wait takes.
#include "Communication/q5TableCommunication.h"
#include "ProtocolTestSupport.h"
#include "World.h"
#include "q5TableExceptions.h"
#include "support/ScriptedUsb.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

using namespace Varneth::DeviceDriver::Q5T::Communication;
using q5protocol::AnswerFrame;
using q5protocol::CommandFrame;
using q5protocol::Failure;
using q5test::ScriptedUsb;
using Varneth::DeviceDriver::Q5T::LowLevel::SerialUSB;
using Varneth::Utilities::Tools::SmartPointer;

namespace {

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

q5TableComCommand Record(const std::string& letters, int32_t answerLength) {
    return q5TableComCommand(letters[0], letters.size() > 1 ? letters[1] : ' ', answerLength);
}

class Framing : public ::testing::Test {
protected:
    void SetUp() override {
        q5sim::World::Reset();
        link->OpenDevice(0);
    }
    uint64_t NowMs() { return q5sim::World::Get().Clock().NowMs(); }
    void Answer(const std::string& bytes) { usb->QueuePayload(bytes); }

    SmartPointer<ScriptedUsb> usb{new ScriptedUsb};
    SmartPointer<SerialUSB> link{new SerialUSB(usb)};
    q5TableCommunication com{link};
};

TEST(CommandRecord, ConstructorClearAndCopy) {
    q5TableComCommand record('m', '2', 12);
    EXPECT_EQ(record.command, 'm');
    EXPECT_EQ(record.subCommand, '2');
    EXPECT_EQ(record.errorCode, 255);
    EXPECT_EQ(record.answerLength, 12);
    EXPECT_EQ(record.replyTimeout, 2000u);
    EXPECT_EQ(record.completionTimeout, 2000u);
    EXPECT_EQ(record.acknowledge, NoAcknowledge);
    EXPECT_EQ(record.retries, 0);
    EXPECT_EQ(record.retryDelay, 500u);

    record.SetParameters("0064");
    record.SetAnswer("ab");
    record.errorCode = 3;
    record.acknowledge = Completed;
    record.retries = 4;
    record.retryDelay = 100;
    record.completionTimeout = 15000;
    const q5TableComCommand copy(record);
    EXPECT_EQ(copy.GetParameters(), "0064");
    EXPECT_EQ(copy.GetAnswer(), "ab");
    EXPECT_EQ(copy.errorCode, 3);
    EXPECT_EQ(copy.retries, 4);
    EXPECT_EQ(copy.completionTimeout, 15000u);

    record.Clear();
    EXPECT_EQ(record.command, ' ');
    EXPECT_EQ(record.subCommand, ' ');
    EXPECT_EQ(record.errorCode, 255);
    EXPECT_TRUE(record.parameters.empty());
    EXPECT_TRUE(record.answer.empty());
    EXPECT_EQ(record.acknowledge, NoAcknowledge);
    EXPECT_EQ(record.retries, 0);
    EXPECT_EQ(record.retryDelay, 500u);
    EXPECT_EQ(record.answerLength, 12);
    EXPECT_EQ(record.completionTimeout, 15000u);
}

TEST(CommandRecord, AcknowledgeCharacters) {
    const std::pair<char, AcknowledgeKind> cases[] = {{'!', Accepted},      {'&', Rejected},
                                                      {'#', Busy},          {'$', Completed},
                                                      {'%', NoAcknowledge}, {':', NoAcknowledge}};
    for (const auto& [c, kind] : cases)
        EXPECT_EQ(q5TableComCommand::AcknowledgeFromChar(c), kind) << c;
}

TEST(Checksum, OfFramesAndAnswers) {
    EXPECT_EQ(q5TableCommunication::CalculateChecksum(";a0"), 0x34);
    EXPECT_EQ(q5TableCommunication::CalculateChecksum(""), 0);
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {":$a000a1b2c28", true},
        {":$a000a1b2c29", false},
        {":$a000a1b2c", false}, // the data's last digits read as a checksum
        {"0", false},
        {"", false},
        {":!m0zz", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(q5TableCommunication::CheckChecksum(c.text), c.valid) << c.text;

    // Checksum digits in upper case are read alike.
    bool tried = false;
    for (char digit : std::string("0123456789")) {
        std::string text = AnswerFrame('$', "f4", std::string("00") + digit);
        text.pop_back();
        if (text.find_first_of("abcdef", text.size() - 2) == std::string::npos)
            continue;
        for (size_t i = text.size() - 2; i < text.size(); ++i)
            text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
        EXPECT_TRUE(q5TableCommunication::CheckChecksum(text)) << text;
        tried = true;
    }
    EXPECT_TRUE(tried);
}

TEST_F(Framing, CommandFramesOnTheWire) {
    const struct {
        q5TableComCommand record;
        std::string parameters;
        std::string bytes;
    } cases[] = {
        {Record("r", 0), "", Bytes({0x3B, 0x72, 0x35, 0x33, 0x0D})},
        {Record("s1", 0), "", Bytes({0x3B, 0x73, 0x31, 0x32, 0x31, 0x0D})},
        {Record("d1", 4), "0032",
         Bytes({0x3B, 0x64, 0x31, 0x30, 0x30, 0x33, 0x32, 0x36, 0x62, 0x0D})},
        {Record("a0", 6), "", Bytes({0x3B, 0x61, 0x30, 0x33, 0x34, 0x0D})},
    };
    for (auto c : cases) {
        c.record.SetParameters(c.parameters);
        EXPECT_EQ(q5TableCommunication::FormatCommand(c.record), c.bytes);
        com.SendCommand(c.record);
        EXPECT_EQ(usb->Writes().back(), c.bytes);
    }
    EXPECT_EQ(usb->Writes().size(), 4u);
}

TEST_F(Framing, AcceptedAnswerIsReadInOnePiece) {
    Answer(Bytes({0x3A, 0x21, 0x6D, 0x30, 0x30, 0x38, 0x0D}));
    q5TableComCommand record = Record("m0", 0);
    com.ParseCommand(record);
    EXPECT_EQ(record.acknowledge, Accepted);
    EXPECT_EQ(record.errorCode, 255);
    EXPECT_TRUE(record.answer.empty());
    EXPECT_EQ(usb->Reads(), 1);
}

// One answer each, read into a fresh record: what the record holds afterwards, or the failure.
TEST_F(Framing, AnswerCases) {
    const struct {
        const char* name;
        std::string letters;
        int32_t length;
        std::string input;
        std::string failure;
        AcknowledgeKind acknowledge;
        int errorCode;
        std::string answer;
    } cases[] = {
        {"status", "a0", 6, AnswerFrame('$', "a0", "00a1b2c"), "", Completed, 0, "0a1b2c"},
        {"example checksum", "a0", 6, ":$a000a1b2c28\r", "", Completed, 0, "0a1b2c"},
        {"stray before", "a0", 6, "xy" + AnswerFrame('$', "a0", "00a1b2c"), "", Completed, 0,
         "0a1b2c"},
        {"one letter", "r", 0, AnswerFrame('$', "r", "0"), "", Completed, 0, ""},
        {"upper B", "s0", 0, AnswerFrame('$', "s0", "B"), "", Completed, 11, ""},
        {"lower b", "s0", 0, AnswerFrame('$', "s0", "b"), "", Completed, 11, ""},
        {"code z", "s0", 0, AnswerFrame('$', "s0", "z"), "", Completed, 35, ""},
        {"rejected", "a0", 6, AnswerFrame('&', "a0", ""), "", Rejected, 255, ""},
        {"busy", "a0", 6, AnswerFrame('#', "a0", ""), "", Busy, 255, ""},
        {"accepted with code keeps the rest", "a0", 6, AnswerFrame('!', "a0", "0"), "", Accepted, 0,
         AnswerFrame('!', "a0", "0").substr(5)},
        {"percent", "a0", 6, AnswerFrame('%', "a0", "00a1b2c"),
         "CommunicationDataException: No valid acknowledge.", NoAcknowledge, 255, ""},
        {"checksum digit changed", "a0", 6, ":$a000a1b2c29\r",
         "CommunicationDataException: Checksum not valid.", NoAcknowledge, 255, ""},
        {"checksum not hex", "a0", 6, ":$a000a1b2czz\r",
         "CommunicationDataException: Checksum not valid.", NoAcknowledge, 255, ""},
        {"error byte dash", "s0", 0, AnswerFrame('$', "s0", "-"),
         "CommunicationDataException: Invalid error byte.", NoAcknowledge, 255, ""},
        {"another command", "a0", 6, AnswerFrame('$', "a1", "0abcdbcdeef"),
         "GeneralCommunicationException: Not matching acknowledge.", NoAcknowledge, 255, ""},
        {"nothing", "a0", 6, "", "CommunicationTimeoutException: Read timeout.", NoAcknowledge, 255,
         ""},
        {"no start", "a0", 6, "abcdefghij", "CommunicationTimeoutException: Missing ':'.",
         NoAcknowledge, 255, ""},
        {"no CR", "s0", 0, ":!s0xyz", "CommunicationTimeoutException: Missing CR.", NoAcknowledge,
         255, ""},
        {"short data", "a0", 6, ":$a00ab", "CommunicationTimeoutException: Read timeout.",
         NoAcknowledge, 255, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        q5sim::World::Reset();
        usb = SmartPointer<ScriptedUsb>(new ScriptedUsb);
        link = SmartPointer<SerialUSB>(new SerialUSB(usb));
        link->OpenDevice(0);
        q5TableCommunication fresh(link);
        Answer(c.input);
        q5TableComCommand record = Record(c.letters, c.length);
        EXPECT_EQ(Failure([&] { fresh.ParseCommand(record); }), c.failure);
        EXPECT_EQ(record.acknowledge, c.acknowledge);
        EXPECT_EQ(record.errorCode, c.errorCode);
        EXPECT_EQ(record.GetAnswer(), c.answer);
    }
}

TEST_F(Framing, HeaderAfterAcceptedWaitsTheCompletionTimeout) {
    q5TableComCommand record = Record("m0", 0);
    record.acknowledge = Accepted;
    record.completionTimeout = 5000;
    const uint64_t start = NowMs();
    EXPECT_EQ(Failure([&] { com.ParseCommand(record); }),
              "CommunicationTimeoutException: Read timeout.");
    EXPECT_EQ(NowMs() - start, 5008u); // 313 polls of 16 ms
    EXPECT_EQ(record.acknowledge, Accepted);
}

TEST_F(Framing, FiveForeignAnswersLeaveTheRecordAsItWas) {
    for (int i = 0; i < 5; ++i)
        Answer(AnswerFrame('$', "a1", "0abcdbcdeef"));
    Answer(AnswerFrame('$', "a0", "00a1b2c"));
    q5TableComCommand record = Record("a0", 6);
    EXPECT_EQ(Failure([&] { com.SendAndReceive(record); }),
              "GeneralCommunicationException: Unknown acknowledge.");
    EXPECT_EQ(record.errorCode, 255);
    EXPECT_EQ(usb->Writes().size(), 1u);

    // The sixth answer is still there for the next read.
    com.Receive(record);
    EXPECT_EQ(record.acknowledge, Completed);
    EXPECT_EQ(record.GetAnswer(), "0a1b2c");
}

TEST_F(Framing, FourForeignAnswersAreSkipped) {
    for (int i = 0; i < 4; ++i)
        Answer(AnswerFrame('$', "p0", "0fffe0064"));
    Answer(AnswerFrame('$', "a0", "00a1b2c"));
    q5TableComCommand record = Record("a0", 6);
    com.SendAndReceive(record);
    EXPECT_EQ(record.acknowledge, Completed);
    EXPECT_EQ(record.GetAnswer(), "0a1b2c");
}

// Time spent on answers for other commands comes off the wait for the right one.
TEST_F(Framing, ForeignAnswersUseUpTheTimeout) {
    const struct {
        int idlePolls;    // before the foreign answer
        uint32_t timeout; // reply time-out of the record
        uint64_t totalMs; // until the read gives up
    } cases[] = {
        {50, 2000, 2000},  // 800 ms spent, 1200 ms left
        {120, 2000, 2000}, // 1920 ms spent, 80 ms left
        {25, 1200, 1200},  // 400 ms spent, 800 ms left
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.idlePolls);
        usb->QueueIdle(c.idlePolls);
        Answer(AnswerFrame('$', "a1", "0abcdbcdeef"));
        q5TableComCommand record = Record("a0", 6);
        record.replyTimeout = c.timeout;
        const uint64_t start = NowMs();
        // The rest of the foreign answer is slid over while waiting for a start character.
        EXPECT_EQ(Failure([&] { com.ReadCommand(record); }),
                  "CommunicationTimeoutException: Missing ':'.");
        EXPECT_EQ(NowMs() - start, c.totalMs);
        EXPECT_EQ(record.replyTimeout, c.timeout);
        EXPECT_EQ(record.completionTimeout, 2000u);
    }
}

TEST_F(Framing, UsedUpTimeoutKeepsTenMilliseconds) {
    // After Accepted the header waits the long completion time-out; the foreign answer takes
    // longer than the whole reply time-out, which then keeps 10 ms (the link's five polls).
    usb->QueueIdle(100);
    Answer(AnswerFrame('$', "a1", "0abcdbcdeef"));
    Answer(":!m00xy");
    q5TableComCommand record = Record("m0", 0);
    record.acknowledge = Accepted;
    record.replyTimeout = 500;
    record.completionTimeout = 5000;
    const uint64_t start = NowMs();
    EXPECT_EQ(Failure([&] { com.ReadCommand(record); }),
              "CommunicationTimeoutException: Missing CR.");
    EXPECT_EQ(NowMs() - start, 1600u + 5u * 16u);
    EXPECT_EQ(record.replyTimeout, 500u);
    EXPECT_EQ(record.completionTimeout, 5000u);
}

TEST_F(Framing, RefusalsAreNotRetried) {
    const struct {
        char kind;
        std::string failure;
    } cases[] = {
        {'&', "GeneralCommunicationException: Invalid command (NAK)."},
        {'#', "DeviceErrorException: Device busy."},
    };
    for (const auto& c : cases) {
        const size_t before = usb->Writes().size();
        Answer(AnswerFrame(c.kind, "a0", ""));
        q5TableComCommand record = Record("a0", 6);
        record.retries = 3;
        EXPECT_EQ(Failure([&] { com.SendAndReceive2(record); }), c.failure);
        EXPECT_EQ(usb->Writes().size(), before + 1);
    }
}

TEST_F(Framing, SilentTableIsAskedAsOftenAsTheRecordAllows) {
    std::vector<uint64_t> sentAt;
    usb->OnWrite([&](const std::string&) { sentAt.push_back(NowMs()); });
    q5TableComCommand record = Record("u8", 512);
    record.retries = 3;
    record.retryDelay = 100;
    EXPECT_EQ(Failure([&] { com.SendAndReceive2(record); }),
              "CommunicationTimeoutException: Read timeout.");
    ASSERT_EQ(sentAt.size(), 3u);
    EXPECT_EQ(usb->Writes()[0], usb->Writes()[2]);
    // Each wait is 2000 ms of polls, then the delay before sending again.
    EXPECT_EQ(sentAt[1] - sentAt[0], 2100u);
    EXPECT_EQ(sentAt[2] - sentAt[1], 2100u);
}

TEST_F(Framing, GarbledAnswersAreRetried) {
    for (const std::string& bad : {std::string(":$a000a1b2c29\r"), AnswerFrame('%', "a0", ""),
                                   AnswerFrame('$', "a0", "-0a1b2c")}) {
        SCOPED_TRACE(bad);
        const size_t before = usb->Writes().size();
        Answer(bad);
        Answer(AnswerFrame('$', "a0", "00a1b2c"));
        q5TableComCommand record = Record("a0", 6);
        record.retries = 2;
        com.SendAndReceive2(record);
        EXPECT_EQ(record.GetAnswer(), "0a1b2c");
        EXPECT_EQ(usb->Writes().size(), before + 2);
    }
    // Without retries the first failure is final.
    Answer(":$a000a1b2c29\r");
    q5TableComCommand once = Record("a0", 6);
    EXPECT_EQ(Failure([&] { com.SendAndReceive2(once); }),
              "CommunicationDataException: Checksum not valid.");
}

TEST_F(Framing, LinkFailuresAreNotRetried) {
    usb->FailNext(ScriptedUsb::Operation::Write, "cable gone");
    q5TableComCommand record = Record("a0", 6);
    record.retries = 3;
    EXPECT_EQ(Failure([&] { com.SendAndReceive2(record); }), "CommunicationException: cable gone");
    EXPECT_EQ(usb->Writes().size(), 0u);

    link->CloseDevice();
    EXPECT_EQ(Failure([&] { com.SendAndReceive2(record); }),
              "CommunicationException: Connection to device not established");
}

// After Accepted the exchange waits for one more answer, whatever its kind.
TEST_F(Framing, CompletionWait) {
    const std::string foreign = AnswerFrame('$', "a1", "0abcdbcdeef");
    const struct {
        const char* name;
        std::string letters;
        int32_t length;
        std::vector<std::string> answers;
        AcknowledgeKind acknowledge;
        int errorCode;
        std::string answer;
    } cases[] = {
        {"completed",
         "i0",
         0,
         {AnswerFrame('!', "i0", ""), AnswerFrame('$', "i0", "5")},
         Completed,
         5,
         ""},
        {"data replace the rest of the accepted frame",
         "a0",
         6,
         {AnswerFrame('!', "a0", "0"), AnswerFrame('$', "a0", "0123456")},
         Completed,
         0,
         "123456"},
        {"a refusal is not judged",
         "m0",
         0,
         {AnswerFrame('!', "m0", "3"), AnswerFrame('&', "m0", "")},
         Rejected,
         3,
         ""},
        {"five foreign answers end it quietly",
         "m0",
         0,
         {AnswerFrame('!', "m0", "3"), foreign, foreign, foreign, foreign, foreign},
         Accepted,
         3,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& a : c.answers)
            Answer(a);
        q5TableComCommand record = Record(c.letters, c.length);
        com.SendAndReceive2(record);
        EXPECT_EQ(record.acknowledge, c.acknowledge);
        EXPECT_EQ(record.errorCode, c.errorCode);
        EXPECT_EQ(record.GetAnswer(), c.answer);
        EXPECT_EQ(usb->Pending(), 0u);
    }
}

TEST_F(Framing, LostCompletionIsSentAgain) {
    // The completion wait belongs to the exchange: its time-out sends the command again.
    Answer(AnswerFrame('!', "i0", ""));
    q5TableComCommand record = Record("i0", 0);
    record.retries = 2;
    usb->OnWrite([&](const std::string&) {
        if (usb->Writes().size() == 2)
            Answer(AnswerFrame('$', "i0", "0"));
    });
    com.SendAndReceive2(record);
    EXPECT_EQ(usb->Writes().size(), 2u);
    EXPECT_EQ(record.acknowledge, Completed);
    EXPECT_EQ(record.errorCode, 0);
}

// A query made while a move runs (the ramp data of a scan) may meet the move's own
// completion answer first: the controller ends at once, with an error, a move off the table.
// That error is kept in the move's record; any other answer of the move is skipped like any
// other command's, and no more of it is read than of those (its header), however it ends.
TEST_F(Framing, ErrorAnswersOfTheRunningMoveAreKeptInItsRecord) {
    struct Case {
        const char* name;
        std::string before;   // what arrives ahead of the query's own answer
        int idlePolls;        // then a pause of that many latency periods
        AcknowledgeKind move; // the move's record afterwards
        uint8_t moveError;
    };
    const std::string offTable = AnswerFrame('$', "m2", "1");
    const std::string cut = offTable.substr(0, offTable.size() - 1);
    const Case cases[] = {
        {"ended off the table", offTable, 0, Completed, 1},
        {"ended well: skipped", AnswerFrame('$', "m2", "0"), 0, Accepted, 255},
        {"cut after its header", cut, 0, Completed, 1},
        {"cut, then a second of nothing", cut, 63, Completed, 1},
        {"garbled: dropped", ":$m21xx\r", 0, Accepted, 255},
        {"another move's: dropped", AnswerFrame('$', "m0", "1"), 0, Accepted, 255},
        {"another command's: dropped", AnswerFrame('$', "a1", "0abcdbcdeef"), 0, Accepted, 255},
    };
    const std::string ramp = AnswerFrame('$', "a3", "0000000c8000007080064");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t writes = usb->Writes().size();
        q5TableComCommand move = Record("m2", 0);
        move.acknowledge = Accepted;
        Answer(c.before);
        usb->QueueIdle(c.idlePolls);
        Answer(ramp);
        q5TableComCommand query = Record("a3", 20);
        com.SendAndReceive2(query, &move);
        EXPECT_EQ(query.acknowledge, Completed);
        EXPECT_EQ(query.GetAnswer(), "000000c8000007080064");
        EXPECT_EQ(move.acknowledge, c.move);
        EXPECT_EQ(move.errorCode, c.moveError);
        // Nothing is sent for the move.
        ASSERT_EQ(usb->Writes().size(), writes + 1);
        EXPECT_EQ(usb->Writes().back(), CommandFrame("a3"));
        EXPECT_EQ(usb->Pending(), 0u);
    }
    // Without a running record the move's answer is another command's, as before.
    Answer(AnswerFrame('$', "m2", "1") + ramp);
    q5TableComCommand query = Record("a3", 20);
    com.SendAndReceive2(query);
    EXPECT_EQ(query.GetAnswer(), "000000c8000007080064");
}

// The move's answer is one of the five answers a read may skip.
TEST_F(Framing, TheRunningMovesAnswerCountsAmongTheSkippedOnes) {
    q5TableComCommand move = Record("m2", 0);
    move.acknowledge = Accepted;
    Answer(AnswerFrame('$', "m2", "1"));
    for (int i = 0; i < 4; ++i)
        Answer(AnswerFrame('$', "a1", "0abcdbcdeef"));
    q5TableComCommand query = Record("a3", 20);
    EXPECT_EQ(Failure([&] { com.SendAndReceive(query, &move); }),
              "GeneralCommunicationException: Unknown acknowledge.");
    EXPECT_EQ(move.acknowledge, Completed);
    EXPECT_EQ(move.errorCode, 1);
}

TEST(FramingWithoutLink, FailsOnTheNullLink) {
    q5TableCommunication com{q5TableCommunication::LinkPointer()};
    q5TableComCommand record('a', '0', 6);
    const std::string failure = Failure([&] { com.SendCommand(record); });
    EXPECT_EQ(failure.rfind("NullPointerException: accessed null pointer", 0), 0u) << failure;
}

TEST_F(Framing, FailuresNameTheirOperations) {
    q5TableComCommand record = Record("a0", 6);
    try {
        com.SendAndReceive2(record);
        FAIL() << "no failure";
    } catch (const CommunicationTimeoutException& e) {
        const std::string trace = e.TraceText();
        for (const char* name :
             {"q5TableCommunication::ReceiveData", "q5TableCommunication::ParseCommand",
              "q5TableCommunication::ReadCommand", "q5TableCommunication::SendAndReceive",
              "q5TableCommunication::SendAndReceive2"})
            EXPECT_NE(trace.find(std::string("Varneth::DeviceDriver::Q5T::Communication::") + name),
                      std::string::npos)
                << name << " in " << trace;
    }
}

} // namespace
