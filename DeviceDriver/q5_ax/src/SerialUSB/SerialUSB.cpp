// SPDX-License-Identifier: MIT
#include "SerialUSB/SerialUSB.h"

#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/BestEffort.h"
#include "q5TableExceptions.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Varneth::DeviceDriver::Q5T::LowLevel {

using Utilities::Tools::SmartPointer;

namespace {

// The converter's bulk-in format: packets of 64 bytes, each led by the modem and line
// status bytes; the modem status always has bit 0 set.
constexpr uint32_t PacketSize = 64;
constexpr uint32_t StatusSize = 2;
constexpr uint32_t PacketData = PacketSize - StatusSize;
constexpr uint8_t ModemStatusMark = 0x01;
// The converter answers a bulk-in request after its latency timer (16 ms by default), so a
// time-out is a count of polls rather than a measured wait.
constexpr uint64_t LatencyMs = 16;
constexpr int32_t MinimumBudget = 5;
constexpr int32_t ClearBudget = 10;
constexpr uint32_t ReadPipe = 1;
constexpr uint32_t WritePipe = 2;

struct VendorRequest {
    uint8_t request;
    uint16_t value;
};

// Reset, purge rx, purge tx, baud divisor 52 of the 3 MHz base (57 600 baud), 8N1.
constexpr VendorRequest InitRequests[] = {{0, 0}, {0, 1}, {0, 2}, {3, 0x0034}, {4, 0x0008}};

} // namespace

SerialUSB::SerialUSB() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::LowLevel::SerialUSB::SerialUSB")
    device_ = Usb::Create(Q5T_USB_VENDOR_ID, Q5T_USB_PRODUCT_ID);
    cache_.assign(CacheSize, 0);
    Q5_CATCH()
}

SerialUSB::SerialUSB(SmartPointer<Usb> device) : device_(device) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::LowLevel::SerialUSB::SerialUSB")
    cache_.assign(CacheSize, 0);
    Q5_CATCH()
}

SerialUSB::~SerialUSB() {
    // A destructor cannot report; the device object releases whatever is left anyway.
    Utilities::Tools::BestEffort([this] { CloseDevice(); });
}

void SerialUSB::OpenDevice(uint16_t deviceNumber) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::LowLevel::SerialUSB::OpenDevice")
    CloseDevice();
    device_->Open(deviceNumber);
    open_ = true;
    Q5_CATCH()
}

void SerialUSB::CloseDevice() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::LowLevel::SerialUSB::CloseDevice")
    if (open_) {
        // Cleared first: a device that fails to close is no open link either.
        open_ = false;
        device_->Close();
    }
    Q5_CATCH()
}

void SerialUSB::InitCom() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::LowLevel::SerialUSB::InitCom")
    ThrowIfNotOpen();
    for (const VendorRequest& r : InitRequests)
        device_->DeviceIo(r.request, r.value, 0, false, nullptr, 0);
    Q5_CATCH()
}

void SerialUSB::ClearCache() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::LowLevel::SerialUSB::ClearCache")
    int32_t budget = ClearBudget;
    RefreshCache(budget, true);
    fill_ = 0;
    position_ = 0;
    Q5_CATCH()
}

void SerialUSB::WriteString(const std::string& text) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::LowLevel::SerialUSB::WriteString")
    ThrowIfNotOpen();
    WriteDataInternal(reinterpret_cast<const uint8_t*>(text.data()),
                      static_cast<int32_t>(text.size()));
    Q5_CATCH()
}

void SerialUSB::WriteDataInternal(const uint8_t* data, int32_t length) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::LowLevel::SerialUSB::WriteDataInternal")
    if (length < 0)
        throw std::invalid_argument("negative length of data to write");
    device_->Write(WritePipe, data, static_cast<uint32_t>(length));
    Q5_CATCH()
}

std::string SerialUSB::Read(int32_t count, uint32_t timeoutMs) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::LowLevel::SerialUSB::Read")
    ThrowIfNotOpen();
    std::string result;
    if (count <= 0)
        return result;
    result.reserve(static_cast<size_t>(count));
    // Rounded to the nearest poll; computed wide so that no time-out wraps around.
    const uint64_t polls = (uint64_t(timeoutMs) + LatencyMs / 2) / LatencyMs;
    int32_t budget = std::max<int32_t>(MinimumBudget, static_cast<int32_t>(polls));
    uint32_t remaining = static_cast<uint32_t>(count);
    for (;;) {
        if (fill_ != 0) {
            const uint32_t n = std::min(fill_, remaining);
            result.append(reinterpret_cast<const char*>(cache_.data()) + position_, n);
            position_ += n;
            fill_ -= n;
            remaining -= n;
        }
        if (remaining == 0)
            break;
        RefreshCache(budget, true);
        if (budget <= 0)
            break;
    }
    return result;
    Q5_CATCH()
}

void SerialUSB::RefreshCache(int32_t& budget, bool quiet) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::LowLevel::SerialUSB::RefreshCache")
    fill_ = 0;
    position_ = 0;
    uint32_t length = 0;
    bool data = false;
    while (budget > 0) {
        length = CacheSize;
        device_->Read(ReadPipe, cache_.data(), length);
        // A device never delivers more than asked; should one claim to, the cache bounds it.
        length = std::min(length, CacheSize);
        if (length > StatusSize && (cache_[0] & ModemStatusMark)) {
            data = true;
            break;
        }
        --budget;
    }
    if (!data && length <= StatusSize && !quiet)
        throw CommunicationTimeoutException("Timeout during read.", Q5_HERE());

    // Each packet's data moves down over the status bytes before it, in ascending order, so
    // every target lies at or below its source: one memory move per packet. The full
    // packets stay readable when a one-byte tail fails the transfer.
    uint8_t* cache = cache_.data();
    const uint32_t packets = length / PacketSize;
    for (uint32_t i = 0; i < packets; ++i)
        std::memmove(cache + PacketData * i, cache + PacketSize * i + StatusSize, PacketData);
    fill_ = PacketData * packets;
    const uint32_t tail = length - PacketSize * packets;
    if (tail == 1)
        throw std::length_error("last package contains only one byte");
    if (tail >= StatusSize) {
        std::memmove(cache + fill_, cache + PacketSize * packets + StatusSize, tail - StatusSize);
        fill_ += tail - StatusSize;
    }
    Q5_CATCH()
}

std::string SerialUSB::SerialNumber() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::LowLevel::SerialUSB::SerialNumber")
    char buffer[128] = {};
    device_->GetSerialNumber(buffer, sizeof buffer);
    buffer[sizeof buffer - 1] = '\0';
    return std::string(buffer);
    Q5_CATCH()
}

void SerialUSB::ThrowIfNotOpen() const {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::LowLevel::SerialUSB::ThrowIfNotOpen")
    if (!open_)
        throw CommunicationException("Connection to device not established", Q5_HERE());
    Q5_CATCH()
}

void SerialUSB::WriteToSerialLogFile(const std::string&) {}

} // namespace Varneth::DeviceDriver::Q5T::LowLevel
