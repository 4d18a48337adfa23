// SPDX-License-Identifier: MIT
// The controller's side of the line on its own: which bytes make a frame, and what it
// answers to frames it cannot take.
#include "Firmware.h"
#include "ProtocolTestSupport.h"
#include "World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using q5protocol::AnswerFrame;
using q5protocol::CommandFrame;

namespace {

class FirmwareLine : public ::testing::Test {
protected:
    void SetUp() override { q5sim::World::Reset(); }
    q5sim::Firmware& Table() { return q5sim::World::Get().GetFirmware(0); }
    // Everything the controller sends in answer to `bytes`, all received at one instant.
    std::string Exchange(const std::string& bytes) {
        now += 1000000;
        for (char c : bytes)
            Table().ReceiveByte(static_cast<uint8_t>(c), now);
        std::vector<std::pair<uint64_t, uint8_t>> out;
        Table().CollectOutput(now + 100000, out);
        std::string text;
        for (const auto& [at, byte] : out) {
            EXPECT_GE(at, now);
            text += static_cast<char>(byte);
        }
        return text;
    }
    uint64_t now = 0;
};

TEST_F(FirmwareLine, FramesAndNoise) {
    const std::string status = AnswerFrame('$', "a0",
                                           "0"
                                           "20"
                                           "00"
                                           "00");
    const struct {
        const char* name;
        std::string bytes;
        std::string answer;
    } cases[] = {
        {"query", CommandFrame("a0"), status},
        {"no CR yet", ";a034", ""},
        {"noise before", "\x13xyz:$" + CommandFrame("a0"), status},
        {"half a frame, then a new one", ";a1" + CommandFrame("a0"), status},
        {"only noise", "hello\r", ""},
        {"upper-case checksum", ";a034\r", status},
        {"wrong checksum", ";a035\r", AnswerFrame('&', "a0", "")},
        {"unknown letters", CommandFrame("a9"), AnswerFrame('&', "a9", "")},
        {"parameters where none belong", CommandFrame("a0ff"), AnswerFrame('&', "a0", "")},
        {"one letter too few", CommandFrame("a"), AnswerFrame('&', "a", "")},
        {"malformed move", CommandFrame("m0001"), AnswerFrame('&', "m0", "")},
        {"unknown flash command", CommandFrame("u5"), AnswerFrame('$', "u5", "1")},
        {"far too long", ";u9" + std::string(700, '0') + "00\r", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Exchange(c.bytes), c.answer) << c.name;
    EXPECT_EQ(Table().CommandsReceived("a0"), 6);
}

TEST_F(FirmwareLine, MotionIsAcceptedFirstAndCompletedWhenTheHeadStops) {
    EXPECT_EQ(Exchange(CommandFrame("i0")), AnswerFrame('!', "i0", ""));
    std::vector<std::pair<uint64_t, uint8_t>> out;
    Table().CollectOutput(UINT64_MAX, out);
    ASSERT_FALSE(out.empty());
    EXPECT_GT(out.front().first, now + 1000000); // the reference run takes its time
    std::string completion;
    for (const auto& entry : out)
        completion += static_cast<char>(entry.second);
    EXPECT_EQ(completion, AnswerFrame('$', "i0", "0"));
    EXPECT_EQ(Table().Mode(), 2);
    EXPECT_EQ(Table().NextOutputTime(), UINT64_MAX);
}

} // namespace
