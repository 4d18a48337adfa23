// SPDX-License-Identifier: MIT
// The command groups on a scripted link: the frames they send, how they read the answers,
// and their argument checks and error tables.
#include "Communication/q5TableComFlash.h"
#include "Communication/q5TableComInfo.h"
#include "Communication/q5TableComMisc.h"
#include "Communication/q5TableComMotors.h"
#include "ProtocolTestSupport.h"
#include "World.h"
#include "support/ControllerErrorTexts.h"
#include "support/ScriptedUsb.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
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

// Each written frame is answered from the script: a kind and the rest of the answer (error
// character and data); "!" answers are followed by their completion in the next entry.
class Groups : public ::testing::Test {
protected:
    void SetUp() override {
        q5sim::World::Reset();
        link->OpenDevice(0);
        usb->OnWrite([this](const std::string& written) {
            const std::string letters = written.substr(1, written[1] == 'r' ? 1 : 2);
            while (!script.empty()) {
                const auto [kind, rest] = script.front();
                script.pop_front();
                usb->QueuePayload(AnswerFrame(kind, letters, rest));
                if (kind != '!')
                    break;
            }
        });
        motors.SetLimits(6400, 0, 4600, 0, 1, 500);
    }
    /// The letters and parameters of every frame written, checksums checked.
    std::vector<std::string> Sent() const {
        std::vector<std::string> sent;
        for (const std::string& w : usb->Writes()) {
            const std::string body = w.substr(1, w.size() - 4);
            EXPECT_EQ(w, CommandFrame(body));
            sent.push_back(body);
        }
        return sent;
    }
    uint64_t NowMs() { return q5sim::World::Get().Clock().NowMs(); }
    void Script(std::initializer_list<std::pair<char, std::string>> answers) {
        script.insert(script.end(), answers.begin(), answers.end());
    }

    SmartPointer<ScriptedUsb> usb{new ScriptedUsb};
    SmartPointer<SerialUSB> link{new SerialUSB(usb)};
    std::deque<std::pair<char, std::string>> script;
    q5TableComInfo info{link};
    q5TableComMotors motors{link};
    q5TableComMisc misc{link};
    q5TableComFlash flash{link};
};

using Sends = std::vector<std::string>;

// --- information ---------------------------------------------------------------------------

TEST_F(Groups, InformationAnswersAreDecoded) {
    Script({{'$', "00a1b2c"}});
    EXPECT_EQ(info.GetStatus(), (std::vector<uint8_t>{0x0A, 0x1B, 0x2C}));
    Script({{'$', "00a1b2c"}});
    EXPECT_EQ(info.GetMode(), 2);

    uint32_t a = 0, b = 0, c = 0;
    Script({{'$', "0abcdbcdeef"}});
    info.GetFirmware(a, b, c);
    EXPECT_EQ(std::vector<uint32_t>({a, b, c}), std::vector<uint32_t>({0xabcd, 0xbcde, 0xef}));

    Script({{'$', "0"
                  "00000001"
                  "00000002"
                  "00000003"
                  "00000004"
                  "00000005"
                  "00000006"
                  "fffffff7"}});
    const TableMetrics m = info.GetTableMetrics();
    EXPECT_EQ(std::vector<uint32_t>({m.AbsHomeMovements, m.AbsMovements, m.AbsDistance, m.Resets,
                                     m.RelHomeMovements, m.RelMovements, m.RelDistance}),
              std::vector<uint32_t>({1, 2, 3, 4, 5, 6, 0xfffffff7}));

    uint16_t rampC = 0;
    Script({{'$', "0"
                  "000000c8"
                  "00000708"
                  "00a0"}});
    info.GetRampData(a, b, rampC);
    EXPECT_EQ(std::vector<uint32_t>({a, b, rampC}), std::vector<uint32_t>({200, 1800, 160}));

    int32_t d[6] = {};
    Script({{'$', "0"
                  "fffe"
                  "0001"
                  "8000"
                  "7fff"
                  "ffff"
                  "0000"}});
    info.GetControllerDeviation(d[0], d[1], d[2], d[3], d[4], d[5]);
    EXPECT_EQ(std::vector<int32_t>(d, d + 6), std::vector<int32_t>({-2, 1, -32768, 32767, -1, 0}));

    Script({{'$', "0"
                  "ffff"
                  "0102"}});
    info.GetControllerInfo(a, b);
    EXPECT_EQ(std::vector<uint32_t>({a, b}), std::vector<uint32_t>({0xffff, 0x0102}));

    EXPECT_EQ(Sent(), (Sends{"a0", "a0", "a1", "a2", "a3", "a4", "a5"}));
}

TEST_F(Groups, ModeIsTheLowBitsOfTheFirstStatusByte) {
    const std::pair<std::vector<uint8_t>, int> cases[] = {
        {{0x0A, 0x1B, 0x2C}, 2}, {{0x81}, 1}, {{0x10}, 0}, {{0xFF}, 7}};
    for (const auto& [status, mode] : cases)
        EXPECT_EQ(q5TableComInfo::ConvertStatusToMode(status), mode);
    EXPECT_EQ(Failure([] { q5TableComInfo::ConvertStatusToMode({}); }),
              "RuntimeException: Status empty");
}

TEST_F(Groups, AnswersWithoutDataLeaveTheQueriesNothing) {
    // Accepted without an error character, and a completion that carries none either.
    Script({{'!', ""}, {'&', ""}});
    EXPECT_EQ(Failure([&] { info.GetMode(); }), "RuntimeException: Status empty");
    Script({{'!', ""}, {'&', ""}});
    uint32_t a = 0, b = 0, c = 0;
    const std::string failure = Failure([&] { info.GetFirmware(a, b, c); });
    EXPECT_EQ(failure.rfind("OutOfRangeException", 0), 0u) << failure;
}

// --- motors --------------------------------------------------------------------------------

TEST_F(Groups, MoveHoldsThenMovesAndWaitsForTheEnd) {
    Script({{'$', "0"}, {'!', ""}, {'$', "0"}});
    motors.Move(100, -10, 16, false, false);
    EXPECT_EQ(Sent(), (Sends{"s1", "m00064fff60010"}));
}

TEST_F(Groups, MoveLettersFollowVisorAndScanFlags) {
    const struct {
        bool visor, scan;
        const char* letters;
    } cases[] = {
        {false, false, "m0"}, {true, false, "m1"}, {false, true, "m2"}, {true, true, "m3"}};
    for (const auto& c : cases) {
        Script({{'$', "0"}, {'!', ""}, {'$', "0"}});
        motors.Move(32767, -32768, 500, c.visor, c.scan);
        EXPECT_EQ(Sent().back(), std::string(c.letters) + "7fff800001f4");
    }
}

TEST_F(Groups, MoveRefusesWhatTheTableCannotTake) {
    const struct {
        int32_t x, y;
        uint16_t speed;
        std::string failure;
    } cases[] = {
        {32768, 0, 100, "IllegalPositionException: Position out of range."},
        {0, -32769, 100, "IllegalPositionException: Position out of range."},
        {70000, 10, 100, "IllegalPositionException: Position out of range."},
        {0, 0, 501, "ResourceException: Invalid speed (501 != [1,500])."},
        {0, 0, 0, "ResourceException: Invalid speed (0 != [1,500])."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Failure([&] { motors.MoveStart(c.x, c.y, c.speed, false, false); }), c.failure);
        EXPECT_EQ(Failure([&] { motors.Move(c.x, c.y, c.speed, true, true); }), c.failure);
    }
    EXPECT_TRUE(usb->Writes().empty());
    for (uint16_t speed : {1, 500}) {
        Script({{'$', "0"}, {'!', ""}, {'$', "0"}});
        EXPECT_EQ(Failure([&] { motors.Move(0, 0, speed, false, false); }), "");
    }
}

TEST_F(Groups, SplitMoveReturnsOnAcceptance) {
    Script({{'$', "0"}, {'!', ""}});
    q5TableComCommand kept = motors.MoveStart(10, 20, 300, false, true);
    EXPECT_EQ(kept.acknowledge, Accepted);
    EXPECT_EQ(kept.completionTimeout, 15000u);
    EXPECT_EQ(Sent(), (Sends{"s1", "m2000a0014012c"}));

    // The end comes later, and only then is its error character judged.
    usb->QueuePayload(AnswerFrame('$', "m2", "4"));
    EXPECT_EQ(Failure([&] { motors.MoveEnd(kept); }),
              "PositionNotReachedException: Current limit reached.");
    EXPECT_EQ(usb->Writes().size(), 2u);
}

TEST_F(Groups, MoveOutcomes) {
    const std::pair<std::string, std::string> cases[] = {
        {"0", ""},
        {"1", "IllegalPositionException: Position out of range."},
        {"4", "PositionNotReachedException: Current limit reached."},
        {"", "DeviceErrorException: unknown error - 255"},
    };
    for (const auto& [rest, failure] : cases) {
        // No answer carries an error character: the completion is a bare refusal.
        Script({{'$', "0"}, {'!', ""}, {rest.empty() ? '&' : '$', rest}});
        EXPECT_EQ(Failure([&] { motors.Move(1, 2, 3, false, false); }), failure) << rest;
    }
}

TEST_F(Groups, MotorQueriesAndSwitches) {
    int32_t x = 0, y = 0;
    Script({{'$', "0fffe0064"}});
    motors.GetPosition(x, y, true);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(-2, 100));
    Script({{'$', "0ffff8000"}});
    motors.GetPosition(x, y, false);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(-1, -32768));

    Script({{'$', "A"}});
    EXPECT_EQ(Failure([&] { motors.HoldPosition(false); }),
              "DeviceErrorException: unknown error - 10");
    Script({{'$', "000c8"}});
    motors.SetScanDelay(200);
    EXPECT_EQ(Sent(), (Sends{"p1", "p0", "s0", "d100c8"}));
}

TEST_F(Groups, InitialisationAndHomingMessages) {
    const std::pair<std::string, std::string> init[] = {
        {"0", ""},
        {"5", "DeviceErrorException: Device initialization failed : Null indices not fount. (5)."},
        {"2", "DeviceErrorException: Device initialization failed : unknown error (2)."},
        {"", "DeviceErrorException: Device initialization failed : unknown error (255)."},
    };
    for (const auto& [rest, failure] : init) {
        Script({{'!', ""}, {rest.empty() ? '&' : '$', rest}});
        EXPECT_EQ(Failure([&] { motors.Initialize(); }), failure);
    }
    Script({{'$', "0"}, {'!', ""}, {'$', "3"}});
    EXPECT_EQ(Failure([&] { motors.GoHome(); }),
              "DeviceErrorException: Can't find white plate (3).");
    const Sends sent = Sent();
    EXPECT_EQ(Sends(sent.end() - 2, sent.end()), (Sends{"s1", "i1"}));
}

TEST(MotorErrorTables, EveryCode) {
    const struct {
        uint8_t code;
        std::string move, encoder, plain;
    } cases[] = {
        {0, "", "", ""},
        {1, "IllegalPositionException: Position out of range.",
         "FirmwareException: No config block.", "DeviceErrorException: unknown error - 1"},
        {2, "ResourceException: Speed out of range.",
         "FirmwareException: Logical error in config block.",
         "DeviceErrorException: unknown error - 2"},
        {3, "PositionNotReachedException: Maximum accuracy exceeded.",
         "DeviceErrorException: unknown error - 3", "DeviceErrorException: unknown error - 3"},
        {4, "PositionNotReachedException: Current limit reached.",
         "DeviceErrorException: unknown error - 4", "DeviceErrorException: unknown error - 4"},
        {5, "DeviceErrorException: unknown error - 5", "DeviceErrorException: unknown error - 5",
         "DeviceErrorException: unknown error - 5"},
        {6, "DeviceErrorException: unknown error - 6", "DeviceErrorException: unknown error - 6",
         "DeviceErrorException: unknown error - 6"},
        {7, "DeviceErrorException: unknown error - 7", "DeviceErrorException: unknown error - 7",
         "DeviceErrorException: unknown error - 7"},
        {8, "FirmwareException: No configuration data available.",
         "DeviceErrorException: unknown error - 8", "DeviceErrorException: unknown error - 8"},
        {9, "FirmwareException: Invalid configuration data.",
         "DeviceErrorException: unknown error - 9", "DeviceErrorException: unknown error - 9"},
        {10, "DeviceErrorException: unknown error - 10", "DeviceErrorException: unknown error - 10",
         "DeviceErrorException: unknown error - 10"},
        {11, "DeviceErrorException: unknown error - 11", "DeviceErrorException: unknown error - 11",
         "DeviceErrorException: unknown error - 11"},
        {255, "DeviceErrorException: unknown error - 255",
         "DeviceErrorException: unknown error - 255", "DeviceErrorException: unknown error - 255"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.code));
        EXPECT_EQ(Failure([&] { q5TableComMotors::ThrowIfMoveError(c.code); }), c.move);
        EXPECT_EQ(Failure([&] { q5TableComMotors::ThrowIfEncoderError(c.code); }), c.encoder);
        EXPECT_EQ(Failure([&] { q5TableComMotors::ThrowIfError(c.code); }), c.plain);
    }
}

// --- miscellaneous -------------------------------------------------------------------------

TEST_F(Groups, FoilAndCurrentCommands) {
    Script({{'$', "000"}, {'$', "000"}, {'$', "000"}, {'$', "000"}, {'$', "000"}, {'$', "000"}});
    misc.ElectrostaticFoilButton(false);
    misc.ElectrostaticFoilButton(true);
    misc.ElectrostaticFoil(false);
    misc.ElectrostaticFoil(true);
    misc.Q5CurrentInterrupt(false);
    misc.Q5CurrentInterrupt(true);
    EXPECT_EQ(Sent(), (Sends{"f2", "f3", "f0", "f1", "c0", "c1"}));

    const struct {
        const char* status;
        bool foil, button;
    } foil[] = {{"03", true, false}, {"00", false, true}, {"01", true, true}, {"02", false, false}};
    for (const auto& c : foil) {
        Script({{'$', std::string("0") + c.status}, {'$', std::string("0") + c.status}});
        EXPECT_EQ(misc.IsElectrostaticFoilEnabled(), c.foil) << c.status;
        EXPECT_EQ(misc.IsElectrostaticFoilButtonEnabled(), c.button) << c.status;
    }
    for (const auto& [answer, drawn] :
         {std::pair<const char*, bool>{"00", false}, {"01", true}, {"ff", true}}) {
        Script({{'$', std::string("0") + answer}});
        EXPECT_EQ(misc.WasQ5CurrentMeasured(), drawn) << answer;
    }
}

TEST_F(Groups, ResetPausesOnlyAfterSuccess) {
    Script({{'$', "0"}});
    uint64_t start = NowMs();
    misc.Reset(true);
    EXPECT_EQ(NowMs() - start, 1000u);
    EXPECT_EQ(usb->Writes().back(), std::string("\x3B\x72\x35\x33\x0D"));

    Script({{'$', "0"}});
    start = NowMs();
    misc.Reset(false);
    EXPECT_EQ(NowMs() - start, 0u);

    for (const auto& [rest, failure] :
         {std::pair<const char*, const char*>{"3", "TableException: Can't reset table (3)."},
          {"", "TableException: Can't reset table (255)."}}) {
        if (*rest)
            Script({{'$', rest}});
        else
            Script({{'!', ""}, {'&', ""}});
        start = NowMs();
        EXPECT_EQ(Failure([&] { misc.Reset(true); }), failure);
        EXPECT_EQ(NowMs() - start, 0u);
    }
}

// --- flash ---------------------------------------------------------------------------------

TEST_F(Groups, FlashArgumentChecksSendNothing) {
    std::vector<uint8_t> block(512, 0xAB);
    const struct {
        std::function<void()> operation;
        std::string failure;
    } cases[] = {
        {[&] { flash.PrepareSector(0, 1); }, "Invalid StartSector: 0"},
        {[&] { flash.PrepareSector(1, 15); }, "Invalid EndSector: 15"},
        {[&] { flash.EraseSector(15, 1); }, "Invalid start sector: 15"},
        {[&] { flash.EraseSector(1, 0); }, "Invalid end sector: 0"},
        {[&] { flash.CopyRamToFlash(0x1FFF, 0, 512); }, "Invalid Flash address: 8191"},
        {[&] { flash.CopyRamToFlash(0x1E000, 0, 512); }, "Invalid Flash address: 122880"},
        {[&] { flash.CopyRamToFlash(0x2000, 0x1001, 512); }, "Invalid Ram address: 4097"},
        {[&] { flash.CopyRamToFlash(0x2000, 0, 256); }, "Invalid number of bytes."},
        {[&] { flash.ReadMemory(0x1E000, 1, 0); }, "Invalid start address: 122880"},
        {[&] { flash.ReadMemory(0x2000, 257, 2); }, "Invalid number of bytes: 257"},
        {[&] { flash.ReadBigMemory(0, 0x1E000, 2); }, "Invalid end address: 122880"},
        {[&] { flash.WriteToRam(std::vector<uint8_t>(128), 0x1001, 0); },
         "Invalid start address: 4097"},
        {[&] { flash.WriteToRam(std::vector<uint8_t>(129), 0, 0); }, "Invalid number of bytes."},
        {[&] { flash.WriteToFlash(block, 0x1E00, 0); }, "Invalid flash address: 7680"},
        {[&] { flash.WriteToFlash(block, 0x2100, 0); }, "Flash address not on boundary."},
        {[&] { flash.WriteToFlash({}, 0x2000, 0); }, "No data to send."},
        {[&] { flash.WriteToFlash(std::vector<uint8_t>(1024), 0x3E00, 0); },
         "Data are not in same sector."},
        {[&] { flash.Unlock(3); }, "Invalid block."},
        {[&] {
             uint8_t s = 0;
             uint32_t f = 0;
             int32_t v = 0;
             flash.ConfigDataBlockStatus(4, s, f, v, true);
         },
         "Invalid block structure."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Failure(c.operation), "FirmwareException: " + c.failure);
    EXPECT_TRUE(usb->Writes().empty());
}

TEST_F(Groups, FlashCommandFrames) {
    for (int i = 0; i < 6; ++i)
        Script({{'$', "0"}});
    flash.PrepareSector(1, 14);
    flash.EraseSector(3, 4);
    flash.CopyRamToFlash(0x2000, 0, 512);
    flash.Unlock(1);
    flash.Lock();
    flash.WriteToRam(std::vector<uint8_t>(128, 0x5A), 0x0100, 0);
    std::string pieces;
    for (int i = 0; i < 128; ++i)
        pieces += "5a";
    EXPECT_EQ(Sent(),
              (Sends{"u01e", "u234", "u10200000003", "uA271828", "uB", "u901001" + pieces}));
}

TEST_F(Groups, MemoryReads) {
    std::string data;
    for (int i = 0; i < 256; ++i)
        data += "0123456789abcdef"[i % 16] + std::string(1, "0123456789abcdef"[i / 16]);
    Script({{'$', "0" + data}});
    const std::vector<uint8_t> bytes = flash.ReadMemory(0x2000, 256, 2);
    ASSERT_EQ(bytes.size(), 256u);
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[17], 0x11);
    EXPECT_EQ(Sent().back(), "u8000020000100");

    // 600 bytes take three reads of at most 256.
    auto answer = [](uint32_t count) { return "0" + std::string(2 * count, 'e'); };
    Script({{'$', answer(256)}, {'$', answer(256)}, {'$', answer(88)}});
    EXPECT_EQ(flash.ReadBigMemory(0x2100, 600, 1), std::vector<uint8_t>(600, 0xEE));
    const Sends sent = Sent();
    EXPECT_EQ(Sends(sent.end() - 3, sent.end()),
              (Sends{"u8000021000100", "u8000022000100", "u8000023000058"}));

    Script({{'$', answer(0)}});
    EXPECT_TRUE(flash.ReadBigMemory(0x2000, 0, 1).empty());
    EXPECT_EQ(Sent().back(), "u8000020000000");
}

TEST_F(Groups, MemoryReadChecksItsAnswer) {
    Script({{'$', "9" + std::string(8, '0')}});
    EXPECT_EQ(Failure([&] { flash.ReadMemory(0x2000, 4, 0); }),
              "FirmwareException: Can't read memory: FLASH address boundary (9).");
    // An answer cut short by its own checksum digits decodes to fewer bytes.
    Script({{'!', "0"}, {'&', ""}});
    EXPECT_EQ(Failure([&] { flash.ReadMemory(0x2000, 4, 0); }).rfind("RuntimeException", 0), 0u);
}

TEST_F(Groups, ProgrammingRunsInPassesOfTwoRamPieces) {
    for (int i = 0; i < 8; ++i)
        Script({{'$', "0"}});
    std::vector<uint8_t> data(1024);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i / 256);
    flash.WriteToFlash(data, 0x2000, 2);
    Sends heads;
    for (const std::string& s : Sent())
        heads.push_back(s.substr(0, s[1] == '9' ? 7 : std::string::npos));
    EXPECT_EQ(heads, (Sends{"u900002", "u901002", "u011", "u10200000003", "u900002", "u901002",
                            "u011", "u10220000003"}));
    // Each piece carries its own 256 bytes.
    EXPECT_EQ(Sent()[5].substr(7, 4), "0303");
}

TEST_F(Groups, FlashErrorsCarryTheOperationAndTheText) {
    const struct {
        std::function<void()> operation;
        std::string prefix;
    } cases[] = {
        {[&] { flash.PrepareSector(1, 1); }, "Can't prepare sector: "},
        {[&] { flash.EraseSector(1, 1); }, "Can't erase sector: "},
        {[&] { flash.CopyRamToFlash(0x2000, 0, 4096); }, "Can't copy ram to flash: "},
        {[&] { flash.WriteToRam(std::vector<uint8_t>(256), 0, 0); }, "Can't write to ram: "},
        {[&] { flash.Unlock(2); }, "Can't unlock: "},
        {[&] { flash.Lock(); }, "Can't Lock: "},
    };
    for (const auto& c : cases) {
        Script({{'$', "A"}});
        EXPECT_EQ(Failure(c.operation), "FirmwareException: " + c.prefix + "Wrong unlock ID (10).");
    }
}

TEST(FlashTexts, ErrorStrings) {
    for (int code = 0; code <= 13; ++code)
        EXPECT_EQ(q5TableComFlash::GetFlashErrorString(uint8_t(code)),
                  q5test::FlashErrorText(code));
    EXPECT_EQ(q5TableComFlash::GetFlashErrorString(13), "unknown firmware error (13)");
    EXPECT_EQ(q5TableComFlash::GetFlashErrorString(255), "unknown firmware error (255)");
    EXPECT_EQ(q5TableComFlash::GetConfigDataErrorString(0), "");
    EXPECT_EQ(q5TableComFlash::GetConfigDataErrorString(1), "No config block.");
    EXPECT_EQ(q5TableComFlash::GetConfigDataErrorString(2), "Checksum error in config block.");
    EXPECT_EQ(q5TableComFlash::GetConfigDataErrorString(3), "Can't get config block (3)");
}

TEST_F(Groups, ConfigurationBlockStatus) {
    uint8_t status = 0;
    uint32_t first = 0;
    int32_t second = 0;
    Script({{'$', "0"
                  "15"
                  "c000"
                  "fffffffe"}});
    EXPECT_EQ(flash.ConfigDataBlockStatus(3, status, first, second, true), 0);
    EXPECT_EQ(status, 0x15);
    EXPECT_EQ(first, 0xc000u);
    EXPECT_EQ(second, -2);
    EXPECT_EQ(Sent().back(), "k3");

    Script({{'$', "1" + std::string(14, '0')}});
    EXPECT_EQ(Failure([&] { flash.ConfigDataBlockStatus(2, status, first, second, true); }),
              "FirmwareException: No config block.");
    Script({{'$', "1"
                  "00"
                  "0000"
                  "00000000"}});
    EXPECT_EQ(flash.ConfigDataBlockStatus(2, status, first, second, false), 1);
    EXPECT_EQ(first, 0u);
}

} // namespace
