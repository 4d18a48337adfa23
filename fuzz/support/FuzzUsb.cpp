// SPDX-License-Identifier: MIT
#include "FuzzUsb.h"

#include "Communication/q5TableCommunication.h"
#include "Utilities/Tools/HexStringHelper.h"
#include "World.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace q5fuzz {

namespace {
constexpr size_t PacketData = 62;
constexpr uint8_t ModemStatus = 0x01;
constexpr uint8_t LineStatus = 0x60;
constexpr uint64_t LatencyUs = 16000;
} // namespace

FuzzUsb::Transfer FuzzUsb::Pack(const std::string& payload) {
    Transfer transfer;
    transfer.reserve(payload.size() + 2 * (payload.size() / PacketData + 1));
    size_t at = 0;
    do {
        const size_t n = std::min(PacketData, payload.size() - at);
        transfer.push_back(ModemStatus);
        transfer.push_back(LineStatus);
        transfer.insert(transfer.end(), payload.begin() + static_cast<std::ptrdiff_t>(at),
                        payload.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        // A full last packet is followed by a status-only one: the converter ends a
        // transfer with a short packet.
        if (n == PacketData && at == payload.size()) {
            transfer.push_back(ModemStatus);
            transfer.push_back(LineStatus);
        }
    } while (at < payload.size());
    return transfer;
}

void FuzzUsb::ThrowNotOpen(const char* label) const {
    throw std::logic_error(std::string(label) + " on a device that is not open");
}

void FuzzUsb::ThrowStatus(Status, const char* label) const {
    throw std::logic_error(std::string(label) + " failed");
}

FuzzUsb::Status FuzzUsb::BulkIn(uint8_t* buffer, uint32_t capacity, uint32_t& received) {
    ++reads_;
    if (transfers_.empty()) {
        if (capacity < 2)
            throw std::logic_error("bulk-in buffer too small for a poll");
        buffer[0] = ModemStatus;
        buffer[1] = LineStatus;
        received = 2;
        q5sim::World::Get().Clock().AdvanceUs(LatencyUs);
        return Success;
    }
    const Transfer transfer = std::move(transfers_.front());
    transfers_.pop_front();
    if (transfer.size() > capacity)
        throw std::logic_error("bulk-in buffer smaller than the transfer");
    if (!transfer.empty())
        std::memcpy(buffer, transfer.data(), transfer.size());
    received = static_cast<uint32_t>(transfer.size());
    if (transfer.size() <= 2)
        q5sim::World::Get().Clock().AdvanceUs(LatencyUs);
    return Success;
}

FuzzUsb::Status FuzzUsb::BulkOut(const uint8_t* buffer, uint32_t length) {
    written_.append(reinterpret_cast<const char*>(buffer), length);
    return Success;
}

void QueueStream(FuzzUsb& usb, const std::string& stream, const std::string& sizes) {
    size_t at = 0;
    size_t next = 0;
    int idleRun = 0;
    while (at < stream.size()) {
        uint8_t size = sizes.empty() ? 0xff : uint8_t(sizes[next++ % sizes.size()]);
        // Idle polls between pieces, but never so many in a row that the stream stalls.
        if (size == 0 && ++idleRun <= 4) {
            usb.Queue(FuzzUsb::Pack(std::string()));
            continue;
        }
        if (size == 0)
            size = 0xff;
        idleRun = 0;
        usb.Queue(FuzzUsb::Pack(stream.substr(at, size)));
        at += size;
    }
}

std::string RepairChecksums(std::string text) {
    using Varneth::DeviceDriver::Q5T::Communication::q5TableCommunication;
    using Varneth::Utilities::Tools::HexStringHelper;
    size_t start = 0;
    for (;;) {
        start = text.find_first_of(";:", start);
        if (start == std::string::npos)
            break;
        const size_t cr = text.find('\r', start);
        if (cr == std::string::npos)
            break;
        if (cr - start >= 3) {
            const std::string sum = HexStringHelper::ToHexString(
                q5TableCommunication::CalculateChecksum(text.substr(start, cr - 2 - start)), 2u);
            text.replace(cr - 2, 2, sum);
        }
        start = cr + 1;
    }
    return text;
}

void PinInstrumentLibrary(bool pinned) {
    static void* handle = nullptr;
    if (pinned && !handle) {
        handle = dlopen("libostrel.so", RTLD_NOW);
        if (!handle) {
            std::fprintf(stderr, "cannot load the instrument SDK: %s\n", dlerror());
            std::abort();
        }
    } else if (!pinned && handle) {
        dlclose(handle);
        handle = nullptr;
    }
}

void Require(bool condition, const char* what) {
    if (condition)
        return;
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

} // namespace q5fuzz
