// SPDX-License-Identifier: MIT
#pragma once
#include "SerialPeer.h"

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace q5sim {

class StateArchive;
template <class T>
class StateTable;
class World;

/// Faults the firmware injects on request, each used up as it strikes. Counts are numbers of
/// commands or answers still to be hit.
struct FirmwareFaults {
    /// The next commands are answered Busy ('#') and not carried out.
    int busy = 0;
    /// The next commands are answered Rejected ('&') and not carried out.
    int rejected = 0;
    /// The next answer frames are never sent.
    int lost = 0;
    /// The next answer frame goes out this much later.
    uint32_t lateMs = 0;
    /// Before each of the next answer frames, a complete answer for another command.
    int foreign = 0;
    /// The next answer frames carry a wrong checksum.
    int corruptChecksum = 0;
    /// Sent just before the next answer frame.
    std::string stray;
    /// Letters ("m0", or one letter for every sub-command) → error codes of the next commands
    /// of that kind, one per command, in order; such a command is not carried out. The exact
    /// letters' queue is used before that of their kind.
    std::map<std::string, std::deque<uint8_t>> forcedError;
    /// The next answer frames that carry an error character carry '-', which is none.
    int invalidErrorCharacter = 0;
    /// The converter is pulled out as the next command arrives, before it is answered.
    bool unplugAtCommand = false;
    /// Letters ("m0", or one letter for all its sub-commands) that the faults above strike;
    /// empty: every command and answer.
    std::string target;
    bool Targets(const std::string& letters) const {
        return target.empty() || letters == target || letters.substr(0, 1) == target;
    }
    /// The n-th flash write command from now (u9 or u1; 1 = the next) fails with this code.
    int flashWriteFailsAt = 0;
    uint8_t flashWriteFailCode = 6;
};

/// The table's controller firmware: command frames in, answer frames out, a motion model
/// of the head in simulated time, foil, current sense, counters and the flash memory.
///
/// Frames: ';', the letters, parameters, two checksum digits, CR. Bytes outside a frame are
/// ignored; a frame with a wrong checksum, unknown letters or malformed parameters is
/// answered Rejected, except for flash commands, which answer with their error codes.
/// Motion (i0, i1, m0 to m3) is answered Accepted at once and Completed, with its error
/// character, when the head has stopped (after the scan delay for scan moves); everything
/// else is answered Completed at once. While the head moves, only queries (a, p, c, f, k)
/// are served; other commands are answered Busy.
///
/// Modes (low three bits of the first status byte): 0 after power-on, 1 after a reset (both
/// start-up modes, in which only i0 brings the motors up), 2 ready, 4 motors held (s1; s0
/// goes back to 2). Status bytes of a0: byte 0 mode | 0x08 moving | 0x10 position
/// referenced | 0x20 configuration loaded; byte 1 the foil status (0x01 foil on, 0x02 button
/// off) | 0x04 current interrupt on | 0x08 current drawn; byte 2 the last error code.
///
/// Coordinates are table units (0.1 mm). The motor limits and the maximum speed come from the
/// configuration block in flash (ids 1009/1010 x minimum/maximum, 1011/1012 y minimum/maximum,
/// 1013 maximum speed), read when the motors are initialised. Visor coordinates (p1, m1, m3)
/// are table coordinates plus (VisorOffsetX, VisorOffsetY).
///
/// Motion: a move of distance D at speed C accelerates for A ms to C × 10 units/s, cruises,
/// and decelerates in another A ms, arriving after A + B ms; a3 reports A, B and C, and the
/// distance travelled after t seconds is exactly that of the trapezoid they describe
/// (t1 = A/1000, t2 = B/1000, v = 10 C), until it reaches D. Short moves run at a lower
/// top speed. B is rounded up to whole milliseconds, so the head arrives at most a fraction
/// of a millisecond before the trapezoid ends.
///
/// Flash: 0x1E000 bytes in 8 KiB sectors; sector 0 holds the firmware and is never written;
/// the configuration block lives at ConfigAddress (sector 6, unlock block 1); unlock block 2
/// covers the other sectors. Erasing and programming need the sector's block unlocked (7),
/// the sector prepared right before (8; every erase or copy uses the preparation up), the
/// target erased (8), and for the configuration sector a start-up mode (12).
class Firmware : public SerialPeer {
public:
    static constexpr int32_t HomeX = 150;
    static constexpr int32_t HomeY = 100;
    static constexpr int32_t VisorOffsetX = 250;
    static constexpr int32_t VisorOffsetY = -120;
    static constexpr uint32_t FlashSize = 0x1E000;
    static constexpr uint32_t SectorSize = 0x2000;
    static constexpr uint32_t RamSize = 0x1000;
    static constexpr uint32_t ConfigSector = 6;
    static constexpr uint32_t ConfigAddress = ConfigSector * SectorSize;
    /// Version byte of the factory block (k3 status, label "V2.1") and the value k3 hands out
    /// for id 3.
    static constexpr uint8_t BlockVersion = 21;
    static constexpr int32_t BlockValue = 0x51A7;
    /// The factory configuration block's length and its motor settings.
    static constexpr uint32_t FactoryBlockSize = 360;
    static constexpr int32_t FactoryXMin = 0;
    static constexpr int32_t FactoryXMax = 6400;
    static constexpr int32_t FactoryYMin = 0;
    static constexpr int32_t FactoryYMax = 4600;
    static constexpr int32_t FactoryMaxSpeed = 500;
    /// Firmware answer (a1): hardware revision, firmware version, build.
    static constexpr uint16_t HardwareRevision = 0x0003;
    static constexpr uint16_t FirmwareVersion = 0x0215;
    static constexpr uint8_t FirmwareBuild = 0x07;
    /// Delay between the end of a command frame and the start of its answer.
    static constexpr uint64_t AnswerLatencyUs = 500;
    /// After a reset the controller ignores the line for this long.
    static constexpr uint64_t RestartUs = 300000;

    Firmware(World& world, size_t tableIndex);
    ~Firmware() override;

    void ReceiveByte(uint8_t byte, uint64_t atUs) override;
    void CollectOutput(uint64_t untilUs, std::vector<std::pair<uint64_t, uint8_t>>& out) override;
    uint64_t NextOutputTime() const override;

    /// Where the head is (table units) at simulated time `us`, by the motion model.
    void HeadPositionAt(uint64_t us, double& x, double& y) const;
    /// The instrument in the head drew current at `us` (it measured); the current sense
    /// records it while the current interrupt is on.
    void InstrumentDrewCurrent(uint64_t us);
    /// Someone pushes the head to (x, y) by hand at `us`, as a user teaching the table does.
    /// Only free motors let it go (ready, not holding, not moving), and only within the
    /// travel; the encoders follow it. False, and the head where it was, otherwise.
    bool MoveByHand(double x, double y, uint64_t us);

    // --- for tests and tools -----------------------------------------------------------------
    FirmwareFaults& Faults() { return faults_; }
    int Mode() const { return mode_; }
    /// Command frames received with these letters ("m0", "r"); valid or not.
    int CommandsReceived(const std::string& letters) const;
    const std::vector<uint8_t>& Flash() const { return flash_; }
    /// Bytes that reached the controller on its line, and bytes it sent.
    uint64_t BytesReceived() const { return bytesIn_; }
    uint64_t BytesSent() const { return bytesOut_; }
    /// When the head started its latest move (simulated microseconds).
    uint64_t LastMoveStartUs() const { return ramp_.startUs; }
    /// Simulated microseconds the head has spent moving by the motion model so far (a move
    /// under way counts whole; a stopped one up to its stop).
    uint64_t MotionUs() const { return motionUs_; }
    /// Erases the configuration sector: the table has no configuration block.
    void RemoveConfigBlock();
    /// Rewrites the configuration block with the white base zeroed (never synchronised).
    void ClearWhiteBase();
    /// The factory configuration block, as it is stored at ConfigAddress.
    static std::vector<uint8_t> FactoryBlock();
    /// What k3 reports for the next block: its version byte, flash address and id-3 value.
    void SetNewBlockStatus(uint8_t version, uint32_t address, int32_t value) {
        newBlock_ = {version, address, value};
    }

    // --- kept from one process to the next (FirmwareState.cpp) ----------------------------
    /// When the moves under way end (the head stands from then on).
    uint64_t BusyUntilUs() const { return busyUntilUs_; }
    const std::vector<uint8_t>& Ram() const { return ram_; }
    /// What the controller keeps while it stays powered: flash and RAM buffer, mode, flags
    /// and counters, the motor settings it loaded, and the head where its moves end.
    /// Answers still to go out and the injected faults are not kept.
    void SaveState(StateArchive& archive, const std::string& prefix) const;
    /// The same without the flash and the RAM buffer: what a command changes most often.
    void SaveControllerState(StateArchive& archive, const std::string& prefix) const;
    /// False when a value is missing or out of range; the firmware is then partly loaded
    /// and is to be discarded.
    bool LoadState(const StateArchive& archive, const std::string& prefix);

private:
    static constexpr char Accepted = '!';
    static constexpr char Rejected = '&';
    static constexpr char Busy = '#';
    static constexpr char Completed = '$';

    struct Answer {
        char acknowledge;
        bool withCode;
        uint8_t code;
        std::string data;
    };
    struct Frame {
        std::string letters;
        std::string parameters;
    };
    struct Segment {
        uint64_t startUs;
        double x0, y0, x1, y1;
        double distance;
        uint32_t a, b;
        uint16_t c;
    };
    struct Scheduled {
        std::string bytes;
        bool completion;
    };
    enum class ConfigState { Missing, Invalid, Valid };
    enum Counter { AbsHome, AbsMoves, AbsDistance, Resets, RelHome, RelMoves, RelDistance };

    // The command set (Firmware.cpp): a query is served while the head moves, a setting
    // and a flash command are not; motion is answered Accepted before its completion; reset
    // restarts the controller.
    enum class Kind { Query, Setting, Motion, Flash, Reset };
    /// An answer length: two characters per byte the command's parameters ask for.
    static constexpr size_t TwoPerByteRead = static_cast<size_t>(-1);
    struct Command {
        const char* letters;
        Kind kind;
        /// Data characters of the command's Completed answer.
        size_t answerLength;
        void (Firmware::*handler)(const Frame& frame, uint64_t us);
    };
    /// The command of these letters; null for letters the controller does not know.
    static const Command* Find(const std::string& letters);
    static size_t AnswerLength(const Command& command, const Frame& frame);

    // Framing and dispatch (Firmware.cpp).
    void HandleFrame(const std::string& frame, uint64_t us);
    void Dispatch(const Command& command, const Frame& frame, uint64_t us);
    void Send(const std::string& letters, const Answer& answer, uint64_t us, bool completion);
    void Reply(const Frame& frame, const Answer& answer, uint64_t us);
    void Reject(const Frame& frame, uint64_t us);
    /// Completed with this code and data, which the controller keeps as its last error.
    void Complete(const Frame& frame, uint64_t us, uint8_t code, const std::string& data = "");
    bool Moving(uint64_t us) const { return us < busyUntilUs_; }
    std::string Status(uint64_t us) const;
    void ResetCommand(const Frame& frame, uint64_t us);
    void Reset(uint64_t us);

    // Queries and settings (Firmware.cpp).
    void QueryStatus(const Frame& frame, uint64_t us);
    void QueryVersions(const Frame& frame, uint64_t us);
    void QueryCounters(const Frame& frame, uint64_t us);
    void QueryRamp(const Frame& frame, uint64_t us);
    void QueryDeviations(const Frame& frame, uint64_t us);
    void QueryControllerInfo(const Frame& frame, uint64_t us);
    void QueryPosition(const Frame& frame, uint64_t us);
    void SwitchCurrentInterrupt(const Frame& frame, uint64_t us);
    void QueryCurrentDrawn(const Frame& frame, uint64_t us);
    void SwitchFoil(const Frame& frame, uint64_t us);
    void QueryBlockStatus(const Frame& frame, uint64_t us);
    void SetScanDelay(const Frame& frame, uint64_t us);
    void SetHold(const Frame& frame, uint64_t us);

    // Motion (FirmwareMotion.cpp).
    void Motion(const Frame& frame, uint64_t us);
    uint8_t CheckMove(const Frame& frame, int32_t& x, int32_t& y, uint16_t& speed) const;
    uint64_t StartMove(double x, double y, uint16_t speed, uint64_t us);
    void StopAt(uint64_t us);
    void LoadConfig();

    // Flash (FirmwareFlash.cpp).
    void FlashPrepare(const Frame& frame, uint64_t us);
    void FlashWrite(const Frame& frame, uint64_t us);
    void FlashRead(const Frame& frame, uint64_t us);
    void FlashUnlock(const Frame& frame, uint64_t us);
    void FlashLock(const Frame& frame, uint64_t us);
    void FlashUnknown(const Frame& frame, uint64_t us);
    uint8_t Prepare(const std::string& parameters, bool erase);
    uint8_t CopyRam(const std::string& parameters);
    uint8_t WriteRam(const std::string& parameters);
    uint8_t Unlock(const std::string& parameters);
    bool ReadMemory(const std::string& parameters, uint8_t& code, std::string& data) const;
    std::string BlockStatus(char block, uint8_t& code) const;
    int UnlockBlockOf(uint32_t sector) const;
    bool StartupMode() const { return mode_ <= 1; }

    // Kept from one process to the next (FirmwareState.cpp): each value by its key.
    static const StateTable<Firmware>& MemoryTable();
    static const StateTable<Firmware>& ControllerTable();
    /// Where the head stands once the moves under way have ended.
    std::pair<double, double> RestPosition() const;

    // Text of the line (Firmware.cpp).
    static std::string Hex(uint32_t value, size_t width);
    /// False unless the text is one or more hex digits.
    static bool ParseHex(const std::string& text, uint32_t& value);

    World& world_;
    size_t tableIndex_;
    FirmwareFaults faults_;

    // Line.
    bool inFrame_ = false;
    std::string frame_;
    uint64_t ignoreUntilUs_ = 0;
    std::multimap<uint64_t, Scheduled> output_;
    std::map<std::string, int> received_;
    uint64_t bytesIn_ = 0;
    uint64_t bytesOut_ = 0;

    // Controller.
    int mode_ = 0;
    uint8_t lastError_ = 0;
    uint16_t scanDelayMs_ = 0;
    uint64_t busyUntilUs_ = 0;
    bool referenced_ = false;
    bool foilOn_ = false;
    bool foilButtonOff_ = false;
    bool currentInterrupt_ = false;
    bool currentDrawn_ = false;
    uint32_t counters_[7];

    // Motors.
    ConfigState config_ = ConfigState::Missing;
    // Where k3 places the next configuration block.
    struct NewBlockStatus {
        uint8_t version;
        uint32_t address;
        int32_t value;
    } newBlock_{BlockVersion, ConfigAddress, BlockValue};
    int32_t xMin_ = 0, xMax_ = 0, yMin_ = 0, yMax_ = 0;
    uint16_t maxSpeed_ = 0;
    double restX_ = HomeX, restY_ = HomeY;
    std::vector<Segment> segments_;
    Segment ramp_{};
    uint64_t motionUs_ = 0;

    // Flash.
    std::vector<uint8_t> flash_;
    std::vector<uint8_t> ram_;
    bool unlocked_[3] = {false, false, false};
    std::bitset<15> prepared_;
};

} // namespace q5sim
