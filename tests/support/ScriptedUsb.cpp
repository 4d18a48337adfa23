// SPDX-License-Identifier: MIT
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

ScriptedUsb::ScriptedUsb() : Usb("q5test::ScriptedUsb") {}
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

void ScriptedUsb::ThrowNotOpen(const char* label) const {
    // Asking a closed device for its serial number is allowed: it fails, as a real one does.
    if (std::string(label) != "GetDeviceDescriptor")
        ADD_FAILURE() << label << " on a device that is not open";
    Fail(std::string(label) + " on a closed device");
}

void ScriptedUsb::ThrowStatus(Status, const char* label) const {
    Fail(std::string(label) + " failed");
}

size_t ScriptedUsb::CountDevices() {
    calls_.push_back("Scan");
    return unplugged_ ? 0 : deviceCount_;
}

void ScriptedUsb::OpenDevice(uint16_t deviceNumber) {
    Enter(Operation::Open, "Open " + std::to_string(deviceNumber));
    if (deviceNumber >= deviceCount_)
        ThrowUnableToOpen();
    open_ = true;
}

void ScriptedUsb::ReleaseDevice() noexcept {
    calls_.push_back("Close");
    open_ = false;
}

ScriptedUsb::Status ScriptedUsb::ControlTransfer(bool deviceToHost, uint8_t request, uint16_t value,
                                                 uint16_t index, uint8_t* data, uint16_t length) {
    Enter(Operation::DeviceIo, "DeviceIo");
    if (length > 0 && !data)
        ADD_FAILURE() << "DeviceIo with a length but no buffer";
    requests_.push_back({request, value, index, deviceToHost, static_cast<int16_t>(length)});
    if (deviceToHost && length > 0)
        std::memset(data, 0, length);
    return Success;
}

ScriptedUsb::Status ScriptedUsb::BulkIn(uint8_t* buffer, uint32_t capacity, uint32_t& received) {
    Enter(Operation::Read, "Read");
    ++reads_;
    std::vector<uint8_t> transfer;
    if (transfers_.empty()) {
        ++unscriptedIdle_;
        transfer = {DefaultModem, DefaultLine};
    } else {
        transfer = std::move(transfers_.front());
        transfers_.pop_front();
    }
    if (transfer.size() > capacity) {
        ADD_FAILURE() << "bulk-in buffer of " << capacity << " bytes for a transfer of "
                      << transfer.size();
        Fail("buffer too small");
    }
    std::copy(transfer.begin(), transfer.end(), buffer);
    received = static_cast<uint32_t>(transfer.size());
    // The converter answers a poll with nothing to send after its latency time.
    if (transfer.size() <= 2)
        q5sim::World::Get().Clock().AdvanceUs(uint64_t(LatencyMs) * 1000u);
    return Success;
}

ScriptedUsb::Status ScriptedUsb::BulkOut(const uint8_t* buffer, uint32_t length) {
    Enter(Operation::Write, "Write");
    writes_.emplace_back(reinterpret_cast<const char*>(buffer), length);
    if (onWrite_)
        onWrite_(writes_.back());
    return Success;
}

std::string ScriptedUsb::SerialNumberText() {
    Enter(Operation::GetSerialNumber, "GetSerialNumber");
    return serial_;
}

bool ScriptedUsb::DeviceOpen() const {
    return open_;
}

bool ScriptedUsb::IsTimeout(Status) const {
    return false;
}

int32_t ScriptedUsb::AbortTarget(int16_t) {
    return 0;
}

} // namespace q5test
