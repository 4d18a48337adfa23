// SPDX-License-Identifier: MIT
// The controller's line protocol: frames in, answers out, the queries and switches, reset.
#include "Firmware.h"

#include "Converter.h"

#include "World.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace q5sim {

SerialPeer::~SerialPeer() = default;

namespace {

// The longest frame the controller buffers: a RAM write of 256 bytes and its framing.
constexpr size_t MaximumFrame = 600;

// Lifetime counters at delivery from the factory; the relative ones start at 0.
constexpr uint32_t FactoryCounters[7] = {1523, 48211, 9123456, 311, 0, 0, 0};

uint8_t Checksum(const std::string& text) {
    uint8_t sum = 0;
    for (char c : text)
        sum = static_cast<uint8_t>(sum - static_cast<uint8_t>(c));
    return sum;
}

char Base36(uint8_t code) {
    return code < 10 ? static_cast<char>('0' + code)
                     : static_cast<char>('A' + std::min<uint8_t>(code, 35) - 10);
}

} // namespace

Firmware::Firmware(World& world, size_t tableIndex)
    : world_(world), tableIndex_(tableIndex), flash_(FlashSize, 0xFF), ram_(RamSize, 0) {
    std::copy(std::begin(FactoryCounters), std::end(FactoryCounters), counters_);
    // Sector 0 holds the controller's own program: any fixed pattern that is not erased.
    uint32_t seed = 0x2545F491u;
    for (uint32_t i = 0; i < SectorSize; ++i) {
        seed = seed * 1664525u + 1013904223u;
        flash_[i] = static_cast<uint8_t>(seed >> 24);
    }
    const std::vector<uint8_t> block = FactoryBlock();
    std::copy(block.begin(), block.end(), flash_.begin() + ConfigAddress);
    LoadConfig();
}

Firmware::~Firmware() = default;

// --- line ------------------------------------------------------------------------------------

void Firmware::ReceiveByte(uint8_t byte, uint64_t atUs) {
    ++bytesIn_;
    if (atUs < ignoreUntilUs_)
        return;
    // A start character always begins a new frame: a half frame before it is noise.
    if (byte == ';') {
        inFrame_ = true;
        frame_.assign(1, ';');
        return;
    }
    if (!inFrame_)
        return;
    frame_ += static_cast<char>(byte);
    if (byte == '\r') {
        inFrame_ = false;
        world_.CommandArrived();
        HandleFrame(frame_, atUs);
        frame_.clear();
        // On disk before the answer can reach the host.
        world_.ControllerChanged();
    } else if (frame_.size() > MaximumFrame) {
        inFrame_ = false;
        frame_.clear();
    }
}

void Firmware::CollectOutput(uint64_t untilUs, std::vector<std::pair<uint64_t, uint8_t>>& out) {
    while (!output_.empty() && output_.begin()->first <= untilUs) {
        const uint64_t at = output_.begin()->first;
        for (char c : output_.begin()->second.bytes)
            out.emplace_back(at, static_cast<uint8_t>(c));
        bytesOut_ += output_.begin()->second.bytes.size();
        output_.erase(output_.begin());
    }
}

uint64_t Firmware::NextOutputTime() const {
    return output_.empty() ? std::numeric_limits<uint64_t>::max() : output_.begin()->first;
}

int Firmware::CommandsReceived(const std::string& letters) const {
    const auto it = received_.find(letters);
    return it == received_.end() ? 0 : it->second;
}

std::string Firmware::Hex(uint32_t value, size_t width) {
    static const char Digits[] = "0123456789abcdef";
    std::string text(width, '0');
    for (size_t i = width; i-- > 0; value >>= 4)
        text[i] = Digits[value & 0xF];
    return text;
}

bool Firmware::ParseHex(const std::string& text, uint32_t& value) {
    if (text.empty() || text.size() > 8)
        return false;
    value = 0;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        const int digit = std::isdigit(static_cast<unsigned char>(c))
                              ? c - '0'
                              : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    return true;
}

// The controller's command set: every command it knows, what kind it is, how many data
// characters its Completed answer carries, and what carries it out.
const Firmware::Command* Firmware::Find(const std::string& letters) {
    using K = Kind;
    static const Command Commands[] = {
        {"a0", K::Query, 6, &Firmware::QueryStatus},
        {"a1", K::Query, 10, &Firmware::QueryVersions},
        {"a2", K::Query, 56, &Firmware::QueryCounters},
        {"a3", K::Query, 20, &Firmware::QueryRamp},
        {"a4", K::Query, 24, &Firmware::QueryDeviations},
        {"a5", K::Query, 8, &Firmware::QueryControllerInfo},
        {"p0", K::Query, 8, &Firmware::QueryPosition},
        {"p1", K::Query, 8, &Firmware::QueryPosition},
        {"c0", K::Query, 2, &Firmware::SwitchCurrentInterrupt},
        {"c1", K::Query, 2, &Firmware::SwitchCurrentInterrupt},
        {"c2", K::Query, 2, &Firmware::QueryCurrentDrawn},
        {"f0", K::Query, 2, &Firmware::SwitchFoil},
        {"f1", K::Query, 2, &Firmware::SwitchFoil},
        {"f2", K::Query, 2, &Firmware::SwitchFoil},
        {"f3", K::Query, 2, &Firmware::SwitchFoil},
        {"f4", K::Query, 2, &Firmware::SwitchFoil},
        {"k0", K::Query, 14, &Firmware::QueryBlockStatus},
        {"k1", K::Query, 14, &Firmware::QueryBlockStatus},
        {"k2", K::Query, 14, &Firmware::QueryBlockStatus},
        {"k3", K::Query, 14, &Firmware::QueryBlockStatus},
        {"d1", K::Setting, 4, &Firmware::SetScanDelay},
        {"s0", K::Setting, 0, &Firmware::SetHold},
        {"s1", K::Setting, 0, &Firmware::SetHold},
        {"i0", K::Motion, 0, &Firmware::Motion},
        {"i1", K::Motion, 0, &Firmware::Motion},
        {"m0", K::Motion, 0, &Firmware::Motion},
        {"m1", K::Motion, 0, &Firmware::Motion},
        {"m2", K::Motion, 0, &Firmware::Motion},
        {"m3", K::Motion, 0, &Firmware::Motion},
        {"r", K::Reset, 0, &Firmware::ResetCommand},
        {"u0", K::Flash, 0, &Firmware::FlashPrepare},
        {"u2", K::Flash, 0, &Firmware::FlashPrepare},
        {"u1", K::Flash, 0, &Firmware::FlashWrite},
        {"u9", K::Flash, 0, &Firmware::FlashWrite},
        {"u8", K::Flash, TwoPerByteRead, &Firmware::FlashRead},
        {"uA", K::Flash, 0, &Firmware::FlashUnlock},
        {"uB", K::Flash, 0, &Firmware::FlashLock},
        // Any other flash command: flash commands answer for themselves, an unknown one with
        // the flash error code.
        {"u", K::Flash, 0, &Firmware::FlashUnknown},
    };
    for (const Command& command : Commands) {
        const bool anyFlash = command.letters[0] == 'u' && command.letters[1] == '\0';
        if (letters == command.letters || (anyFlash && letters.size() == 2 && letters[0] == 'u'))
            return &command;
    }
    return nullptr;
}

size_t Firmware::AnswerLength(const Command& command, const Frame& frame) {
    if (command.answerLength != TwoPerByteRead)
        return command.answerLength;
    uint32_t count = 0;
    if (frame.parameters.size() == 12 && ParseHex(frame.parameters.substr(8), count) &&
        count <= 256)
        return 2 * count;
    return 0;
}

void Firmware::Send(const std::string& letters, const Answer& answer, uint64_t us,
                    bool completion) {
    const bool hit = faults_.Targets(letters);
    if (hit && faults_.lost > 0) {
        --faults_.lost;
        return;
    }
    std::string bytes;
    if (hit) {
        us += uint64_t(faults_.lateMs) * 1000u;
        faults_.lateMs = 0;
        bytes.swap(faults_.stray);
    }
    if (hit && faults_.foreign > 0) {
        --faults_.foreign;
        // A late answer to some earlier query: complete and well-formed, only not ours.
        const std::string other = letters == "a5" ? "a4" : "a5";
        const std::string frame = ":$" + other + "0" + std::string(Find(other)->answerLength, '0');
        bytes += frame + Hex(Checksum(frame), 2) + "\r";
    }
    std::string frame = ":";
    frame += answer.acknowledge;
    frame += letters;
    if (answer.withCode && hit && faults_.invalidErrorCharacter > 0) {
        --faults_.invalidErrorCharacter;
        frame += '-';
    } else if (answer.withCode) {
        frame += Base36(answer.code);
    }
    frame += answer.data;
    uint8_t checksum = Checksum(frame);
    if (hit && faults_.corruptChecksum > 0) {
        --faults_.corruptChecksum;
        checksum ^= 0x01;
    }
    bytes += frame + Hex(checksum, 2) + "\r";
    output_.emplace(us, Scheduled{bytes, completion});
}

void Firmware::Reply(const Frame& frame, const Answer& answer, uint64_t us) {
    Send(frame.letters, answer, us + AnswerLatencyUs, false);
}

void Firmware::Reject(const Frame& frame, uint64_t us) {
    Reply(frame, {Rejected, false, 0, ""}, us);
}

void Firmware::Complete(const Frame& frame, uint64_t us, uint8_t code, const std::string& data) {
    lastError_ = code;
    Reply(frame, {Completed, true, code, data}, us);
}

// --- commands --------------------------------------------------------------------------------

void Firmware::HandleFrame(const std::string& frame, uint64_t us) {
    // ';', at least one letter, two checksum digits, CR.
    if (frame.size() < 5)
        return;
    const std::string body = frame.substr(1, frame.size() - 4);
    Frame f;
    const size_t letters = body[0] == 'r' ? 1 : std::min<size_t>(2, body.size());
    f.letters = body.substr(0, letters);
    f.parameters = body.substr(letters);
    ++received_[f.letters];

    uint32_t sent = 0;
    const bool intact = ParseHex(frame.substr(frame.size() - 3, 2), sent) &&
                        sent == Checksum(frame.substr(0, frame.size() - 3));
    const Command* command = Find(f.letters);
    if (!intact || !command)
        return Reject(f, us);
    const bool hit = faults_.Targets(f.letters);
    if (hit && faults_.unplugAtCommand) {
        faults_.unplugAtCommand = false;
        world_.GetConverter(tableIndex_).SetUnplugged(true);
    }
    if (hit && faults_.busy > 0) {
        --faults_.busy;
        return Reply(f, {Busy, false, 0, ""}, us);
    }
    if (hit && faults_.rejected > 0) {
        --faults_.rejected;
        return Reject(f, us);
    }
    Dispatch(*command, f, us);
}

void Firmware::Dispatch(const Command& command, const Frame& frame, uint64_t us) {
    if (Moving(us) && command.kind != Kind::Query && command.kind != Kind::Reset)
        return Reply(frame, {Busy, false, 0, ""}, us);

    auto forced = faults_.forcedError.find(frame.letters);
    if (forced == faults_.forcedError.end())
        forced = faults_.forcedError.find(frame.letters.substr(0, 1));
    if (forced != faults_.forcedError.end()) {
        const uint8_t code = forced->second.front();
        forced->second.pop_front();
        if (forced->second.empty())
            faults_.forcedError.erase(forced);
        lastError_ = code;
        if (command.kind == Kind::Motion)
            Reply(frame, {Accepted, false, 0, ""}, us);
        return Reply(frame, {Completed, true, code, std::string(AnswerLength(command, frame), '0')},
                     us);
    }
    // Queries take no parameters; every other kind checks its own.
    if (command.kind == Kind::Query && !frame.parameters.empty())
        return Reject(frame, us);
    (this->*command.handler)(frame, us);
}

void Firmware::ResetCommand(const Frame& frame, uint64_t us) {
    if (!frame.parameters.empty())
        return Reject(frame, us);
    Complete(frame, us, 0);
    Reset(us);
}

std::string Firmware::Status(uint64_t us) const {
    const uint32_t first = static_cast<uint32_t>(mode_) | (Moving(us) ? 0x08u : 0u) |
                           (referenced_ ? 0x10u : 0u) |
                           (config_ == ConfigState::Valid ? 0x20u : 0u);
    const uint32_t second = (foilOn_ ? 0x01u : 0u) | (foilButtonOff_ ? 0x02u : 0u) |
                            (currentInterrupt_ ? 0x04u : 0u) | (currentDrawn_ ? 0x08u : 0u);
    return Hex(first, 2) + Hex(second, 2) + Hex(lastError_, 2);
}

void Firmware::QueryStatus(const Frame& frame, uint64_t us) {
    Complete(frame, us, 0, Status(us));
}

void Firmware::QueryVersions(const Frame& frame, uint64_t us) {
    Complete(frame, us, 0,
             Hex(HardwareRevision, 4) + Hex(FirmwareVersion, 4) + Hex(FirmwareBuild, 2));
}

void Firmware::QueryCounters(const Frame& frame, uint64_t us) {
    std::string data;
    for (uint32_t counter : counters_)
        data += Hex(counter, 8);
    Complete(frame, us, 0, data);
}

void Firmware::QueryRamp(const Frame& frame, uint64_t us) {
    Complete(frame, us, 0, Hex(ramp_.a, 8) + Hex(ramp_.b, 8) + Hex(ramp_.c, 4));
}

void Firmware::QueryDeviations(const Frame& frame, uint64_t us) {
    // Following errors of both axes, now and at their peak, and the two current
    // controllers' offsets: small values that only wander while the head moves.
    const bool moving = Moving(us);
    const int16_t deviation[6] = {int16_t(moving ? 3 : 0),
                                  int16_t(moving ? -2 : 1),
                                  int16_t(5),
                                  int16_t(-4),
                                  int16_t(12),
                                  int16_t(9)};
    std::string data;
    for (int16_t v : deviation)
        data += Hex(static_cast<uint16_t>(v), 4);
    Complete(frame, us, 0, data);
}

void Firmware::QueryControllerInfo(const Frame& frame, uint64_t us) {
    Complete(frame, us, 0, Hex(0x0102, 4) + Hex(2, 4));
}

void Firmware::QueryPosition(const Frame& frame, uint64_t us) {
    if (config_ != ConfigState::Valid)
        return Complete(frame, us, config_ == ConfigState::Missing ? 1 : 2, std::string(8, '0'));
    double x = 0, y = 0;
    HeadPositionAt(us, x, y);
    if (frame.letters[1] == '1') {
        x += VisorOffsetX;
        y += VisorOffsetY;
    }
    Complete(frame, us, 0,
             Hex(static_cast<uint16_t>(static_cast<int32_t>(std::trunc(x))), 4) +
                 Hex(static_cast<uint16_t>(static_cast<int32_t>(std::trunc(y))), 4));
}

void Firmware::SwitchCurrentInterrupt(const Frame& frame, uint64_t us) {
    currentInterrupt_ = frame.letters[1] == '1';
    currentDrawn_ = false;
    Complete(frame, us, 0, "00");
}

void Firmware::QueryCurrentDrawn(const Frame& frame, uint64_t us) {
    Complete(frame, us, 0, currentDrawn_ ? "01" : "00");
}

void Firmware::SwitchFoil(const Frame& frame, uint64_t us) {
    const char sub = frame.letters[1];
    if (sub == '0' || sub == '1')
        foilOn_ = sub == '1';
    else if (sub == '2' || sub == '3')
        foilButtonOff_ = sub == '2';
    Complete(frame, us, 0, Hex((foilOn_ ? 0x01u : 0u) | (foilButtonOff_ ? 0x02u : 0u), 2));
}

void Firmware::QueryBlockStatus(const Frame& frame, uint64_t us) {
    uint8_t code = 0;
    const std::string data = BlockStatus(frame.letters[1], code);
    Complete(frame, us, code, data);
}

void Firmware::SetScanDelay(const Frame& frame, uint64_t us) {
    uint32_t delay = 0;
    if (frame.parameters.size() != 4 || !ParseHex(frame.parameters, delay))
        return Reject(frame, us);
    scanDelayMs_ = static_cast<uint16_t>(delay);
    Complete(frame, us, 0, frame.parameters);
}

void Firmware::SetHold(const Frame& frame, uint64_t us) {
    if (!frame.parameters.empty())
        return Reject(frame, us);
    if (StartupMode())
        return Complete(frame, us, 7);
    mode_ = frame.letters[1] == '1' ? 4 : 2;
    Complete(frame, us, 0);
}

void Firmware::Reset(uint64_t us) {
    // The controller restarts: motion stops where it is, and whatever it was about to
    // report about it is gone with its memory.
    StopAt(us);
    for (auto it = output_.begin(); it != output_.end();)
        it = it->second.completion ? output_.erase(it) : std::next(it);
    busyUntilUs_ = 0;
    mode_ = 1;
    referenced_ = false;
    lastError_ = 0;
    scanDelayMs_ = 0;
    foilOn_ = false;
    foilButtonOff_ = false;
    currentInterrupt_ = false;
    currentDrawn_ = false;
    ++counters_[Resets];
    counters_[RelHome] = counters_[RelMoves] = counters_[RelDistance] = 0;
    std::fill(std::begin(unlocked_), std::end(unlocked_), false);
    prepared_.reset();
    std::fill(ram_.begin(), ram_.end(), 0);
    inFrame_ = false;
    frame_.clear();
    ignoreUntilUs_ = us + RestartUs;
    LoadConfig();
}

void Firmware::InstrumentDrewCurrent(uint64_t) {
    if (currentInterrupt_)
        currentDrawn_ = true;
}

} // namespace q5sim
