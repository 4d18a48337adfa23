#include "ScriptedUsb.h"

#include "Utilities/Exceptions/Guard.h"
#include "World.h"
#include "q5TableExceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace q5test {

namespace {
constexpr size_t PacketSize = 64;
constexpr size_t PacketData = 62;
constexpr uint8_t DefaultModem = 0x01;
constexpr uint8_t DefaultLine = 0x60;

[[noreturn]] void Fail(const std::string& text) {
    throw CommunicationException(text, Q5_HERE("q5test::ScriptedUsb"));
}
} // namespace

std::vector<uint8_t> PackTransfer(const std::string& payload, uint8_t modemStatus,
                                  uint8_t lineStatus) {
    std::vector<uint8_t> out;
    size_t at = 0;
    do {
        const size_t n = std::min(PacketData, payload.size() - at);
        out.push_back(modemStatus);
        out.push_back(lineStatus);
        out.insert(out.end(), payload.begin() + at, payload.begin() + at + n);
        at += n;
        // A full packet is never the last one: the converter ends with a short packet.
    } while (out.size() % PacketSize == 0);
    return out;
}

bool ScriptedUsb::ControlRequest::operator==(const ControlRequest& o) const {
    return request == o.request && value == o.value && index == o.index &&
           deviceToHost == o.deviceToHost && length == o.length;
}

ScriptedUsb::ScriptedUsb() = default;
ScriptedUsb::~ScriptedUsb() = default;

void ScriptedUsb::QueuePayload(const std::string& payload) {
    transfers_.push_back(PackTransfer(payload));
}

void ScriptedUsb::QueueRaw(const std::vector<uint8_t>& transfer) {
    transfers_.push_back(transfer);
}

void ScriptedUsb::QueueIdle(int count) {
    for (int i = 0; i < count; ++i)
        transfers_.push_back({DefaultModem, DefaultLine});
}

void ScriptedUsb::QueueOneByteTail(const std::string& payload) {
    if (payload.size() % PacketData != 0)
        ADD_FAILURE() << "a one-byte tail follows full packets only: give a multiple of 62 bytes";
    std::vector<uint8_t> transfer = PackTransfer(payload);
    // Only full packets, then the lone byte in place of the status-only packet.
    transfer.resize(payload.size() / PacketData * PacketSize);
    transfer.push_back(DefaultModem);
    transfers_.push_back(transfer);
}

void ScriptedUsb::QueueClearBit0(const std::string& payload) {
    transfers_.push_back(PackTransfer(payload, DefaultModem & ~1u, DefaultLine));
}

void ScriptedUsb::OnWrite(std::function<void(const std::string&)> handler) {
    onWrite_ = std::move(handler);
}

void ScriptedUsb::FailNext(Operation operation, const std::string& text) {
    failures_.emplace_back(operation, text);
}

void ScriptedUsb::Unplug() {
    unplugged_ = true;
}

std::string ScriptedUsb::Written() const {
    std::string all;
    for (const std::string& w : writes_)
        all += w;
    return all;
}

void ScriptedUsb::Enter(Operation operation, const std::string& call) {
    calls_.push_back(call);
    if (unplugged_)
        Fail("Error in UsbIo function: \"" + call + "\" Error: device unplugged");
    auto f = std::find_if(failures_.begin(), failures_.end(),
                          [operation](const auto& entry) { return entry.first == operation; });
    if (f != failures_.end()) {
        const std::string text = f->second;
        failures_.erase(f);
        Fail(text);
    }
}

void ScriptedUsb::RequireOpen(const char* what, bool strict) const {
    if (!open_) {
        if (strict)
            ADD_FAILURE() << what << " on a device that is not open";
        Fail(std::string(what) + " on a closed device");
    }
}

void ScriptedUsb::Scan(uint16_t& count) {
    calls_.push_back("Scan");
    if (deviceCount_ == 0 || unplugged_)
        Fail("No device connected.");
    count = deviceCount_;
}

void ScriptedUsb::Open(uint16_t deviceNumber) {
    Enter(Operation::Open, "Open " + std::to_string(deviceNumber));
    if (open_ || deviceNumber >= deviceCount_)
        Fail("Unable to open device");
    open_ = true;
}

void ScriptedUsb::Close() {
    calls_.push_back("Close");
    open_ = false;
}

void ScriptedUsb::DeviceIo(uint8_t request, uint16_t value, uint16_t index, bool deviceToHost,
                           uint8_t* data, int16_t length) {
    Enter(Operation::DeviceIo, "DeviceIo");
    RequireOpen("DeviceIo", true);
    if (length > 0 && !data)
        ADD_FAILURE() << "DeviceIo with a length but no buffer";
    requests_.push_back({request, value, index, deviceToHost, length});
    if (deviceToHost && length > 0)
        std::memset(data, 0, static_cast<size_t>(length));
}

void ScriptedUsb::DeviceIoSpecial(uint32_t, uint8_t request, uint16_t value, uint16_t index,
                                  bool deviceToHost, uint8_t* data, int16_t length) {
    DeviceIo(request, value, index, deviceToHost, data, length);
}

void ScriptedUsb::Read(uint32_t pipe, uint8_t* buffer, uint32_t& length) {
    Enter(Operation::Read, "Read");
    RequireOpen("Read", true);
    EXPECT_EQ(pipe, 1u) << "bulk-in on the wrong pipe";
    ++reads_;
    std::vector<uint8_t> transfer;
    if (transfers_.empty()) {
        ++unscriptedIdle_;
        transfer = {DefaultModem, DefaultLine};
    } else {
        transfer = std::move(transfers_.front());
        transfers_.pop_front();
    }
    if (transfer.size() > length) {
        ADD_FAILURE() << "bulk-in buffer of " << length << " bytes for a transfer of "
                      << transfer.size();
        Fail("buffer too small");
    }
    std::copy(transfer.begin(), transfer.end(), buffer);
    length = static_cast<uint32_t>(transfer.size());
    // The converter answers a poll with nothing to send after its latency time.
    if (transfer.size() <= 2)
        q5sim::World::Get().Clock().AdvanceUs(uint64_t(LatencyMs) * 1000u);
}

void ScriptedUsb::Write(uint32_t pipe, const uint8_t* buffer, uint32_t length) {
    Enter(Operation::Write, "Write");
    RequireOpen("Write", true);
    EXPECT_EQ(pipe, 2u) << "bulk-out on the wrong pipe";
    writes_.emplace_back(reinterpret_cast<const char*>(buffer), length);
    if (onWrite_)
        onWrite_(writes_.back());
}

int32_t ScriptedUsb::Abort(int16_t) {
    calls_.push_back("Abort");
    return 0;
}

void ScriptedUsb::GetSerialNumber(char* buffer, size_t size) {
    Enter(Operation::GetSerialNumber, "GetSerialNumber");
    // Asking a closed device is allowed: it fails, as a real one does.
    RequireOpen("GetSerialNumber", false);
    if (size == 0)
        return;
    const size_t n = std::min(size - 1, serial_.size());
    std::memcpy(buffer, serial_.data(), n);
    buffer[n] = '\0';
}

} // namespace q5test
