// SPDX-License-Identifier: MIT
#include "Converter.h"

#include "SerialPeer.h"
#include "World.h"

#include <algorithm>
#include <limits>

namespace q5sim {

namespace {

constexpr uint32_t PacketData = Converter::PacketSize - 2;
constexpr uint16_t BaudDivisor57600 = 0x0034;
constexpr uint16_t Format8N1 = 0x0008;
constexpr uint8_t EndpointOut = 0x02;
constexpr uint8_t EndpointIn = 0x81;
constexpr uint8_t SerialIndex = 3;
constexpr uint64_t Never = std::numeric_limits<uint64_t>::max();

// The converter's own request numbers.
enum VendorRequest : uint8_t { Reset = 0, SetBaudRate = 3, SetData = 4 };
enum ResetValue : uint16_t { ResetSio = 0, PurgeRx = 1, PurgeTx = 2 };

uint64_t UsToNs(uint64_t us) {
    return us * 1000u;
}
uint64_t NsToUs(uint64_t ns) {
    return (ns + 999u) / 1000u;
}

} // namespace

const char* UsbStatusText(UsbStatus status) {
    switch (status) {
    case UsbStatus::Ok:
        return "Success";
    case UsbStatus::NoDevice:
        return "No such device (it may have been disconnected)";
    case UsbStatus::Pipe:
        return "Pipe error (request refused by the converter)";
    case UsbStatus::Busy:
        return "Resource busy";
    case UsbStatus::Timeout:
        return "Operation timed out";
    case UsbStatus::Overflow:
        return "Overflow";
    case UsbStatus::NotFound:
        return "Entity not found";
    }
    return "Other error";
}

Converter::Converter(World& world, size_t tableIndex, SerialPeer& peer)
    : world_(world), peer_(peer), serial_(std::to_string(10000001u + tableIndex)) {}

Converter::~Converter() = default;

UsbStatus Converter::SetConfiguration(int value) {
    if (unplugged_)
        return UsbStatus::NoDevice;
    if (value != 0 && value != 1)
        return UsbStatus::NotFound;
    if (claimed_)
        return UsbStatus::Busy;
    configuration_ = value;
    return UsbStatus::Ok;
}

UsbStatus Converter::ClaimInterface(int interface) {
    if (unplugged_)
        return UsbStatus::NoDevice;
    if (interface != 0 || configuration_ != 1)
        return UsbStatus::NotFound;
    if (claimed_ || !holder_.empty())
        return UsbStatus::Busy;
    claimed_ = true;
    return UsbStatus::Ok;
}

std::string Converter::StatusText(UsbStatus status) const {
    std::string text = UsbStatusText(status);
    if (status == UsbStatus::Busy && !holder_.empty())
        text += ": " + holder_;
    return text;
}

UsbStatus Converter::ReleaseInterface(int interface) {
    if (unplugged_)
        return UsbStatus::NoDevice;
    if (interface != 0 || !claimed_)
        return UsbStatus::NotFound;
    claimed_ = false;
    return UsbStatus::Ok;
}

UsbStatus Converter::ClearHalt(uint8_t endpoint) {
    if (UsbStatus s = Ready(); s != UsbStatus::Ok)
        return s;
    return endpoint == EndpointOut || endpoint == EndpointIn ? UsbStatus::Ok : UsbStatus::NotFound;
}

UsbStatus Converter::Ready() const {
    if (unplugged_)
        return UsbStatus::NoDevice;
    return claimed_ ? UsbStatus::Ok : UsbStatus::NotFound;
}

UsbStatus Converter::Control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                             uint8_t* data, uint16_t length, uint32_t& transferred) {
    transferred = 0;
    if (unplugged_)
        return UsbStatus::NoDevice;
    // Standard, device to host, recipient device: the descriptor requests.
    if (requestType == 0x80)
        return Standard(request, value, index, data, length, transferred);
    // Vendor, host to device, recipient device: the converter's set-up requests.
    if (requestType == 0x40)
        return Vendor(request, value, index, length);
    return UsbStatus::Pipe;
}

UsbStatus Converter::Standard(uint8_t request, uint16_t value, uint16_t, uint8_t* data,
                              uint16_t length, uint32_t& transferred) {
    constexpr uint8_t GetDescriptor = 6;
    if (request != GetDescriptor)
        return UsbStatus::Pipe;
    const uint8_t type = static_cast<uint8_t>(value >> 8);
    const uint8_t number = static_cast<uint8_t>(value & 0xFF);
    std::vector<uint8_t> descriptor;
    const std::vector<uint8_t> all = Descriptors();
    if (type == 1 && number == 0)
        descriptor.assign(all.begin(), all.begin() + 18);
    else if (type == 2 && number == 0)
        descriptor.assign(all.begin() + 18, all.end());
    else if (type == 3)
        descriptor = StringDescriptor(number);
    if (descriptor.empty())
        return UsbStatus::Pipe;
    transferred = std::min<uint32_t>(length, static_cast<uint32_t>(descriptor.size()));
    if (transferred > 0 && !data)
        return UsbStatus::Pipe;
    std::copy(descriptor.begin(), descriptor.begin() + transferred, data);
    return UsbStatus::Ok;
}

UsbStatus Converter::Vendor(uint8_t request, uint16_t value, uint16_t index, uint16_t length) {
    if (index != 0 || length != 0)
        return UsbStatus::Pipe;
    const uint64_t now = world_.Clock().NowUs();
    switch (request) {
    case Reset:
        if (value > PurgeTx)
            return UsbStatus::Pipe;
        if (value == ResetSio || value == PurgeRx) {
            Pump(now);
            rx_.clear();
        }
        return UsbStatus::Ok;
    case SetBaudRate:
        if (value != BaudDivisor57600)
            return UsbStatus::Pipe;
        Pump(now);
        divisor_ = value;
        return UsbStatus::Ok;
    case SetData:
        if (value != Format8N1)
            return UsbStatus::Pipe;
        Pump(now);
        dataCharacteristics_ = value;
        return UsbStatus::Ok;
    default:
        return UsbStatus::Pipe;
    }
}

bool Converter::IsLineReady() const {
    return divisor_ == BaudDivisor57600 && dataCharacteristics_ == Format8N1;
}

bool Converter::Fault(bool toHost, uint8_t& byte) {
    uint32_t& drop = drop_[toHost ? 1 : 0];
    if (drop > 0) {
        --drop;
        return false;
    }
    uint32_t& corrupt = corrupt_[toHost ? 1 : 0];
    if (corrupt > 0) {
        --corrupt;
        byte = static_cast<uint8_t>(~byte);
    }
    if (!IsLineReady()) {
        ++lostBytes_;
        return false;
    }
    return true;
}

UsbStatus Converter::BulkOut(const uint8_t* data, uint32_t length, uint32_t& transferred) {
    transferred = 0;
    if (UsbStatus s = Ready(); s != UsbStatus::Ok)
        return s;
    SimClock& clock = world_.Clock();
    for (uint32_t i = 0; i < length; ++i) {
        // Room in the transmit buffer: wait until the oldest byte has left.
        const uint64_t bufferedNs = TxBufferBytes * ByteTimeNs;
        if (txFreeNs_ > UsToNs(clock.NowUs()) + bufferedNs)
            clock.AdvanceTo(NsToUs(txFreeNs_ - bufferedNs));
        const uint64_t startNs = std::max(txFreeNs_, UsToNs(clock.NowUs()));
        txFreeNs_ = startNs + ByteTimeNs;
        uint8_t byte = data[i];
        if (Fault(false, byte))
            peer_.ReceiveByte(byte, NsToUs(txFreeNs_));
        ++transferred;
    }
    return UsbStatus::Ok;
}

void Converter::Arrive(uint8_t byte, uint64_t startNs) {
    if (!Fault(true, byte))
        return;
    rxFreeNs_ = std::max(rxFreeNs_, startNs) + ByteTimeNs;
    rx_.push_back({rxFreeNs_, byte});
}

void Converter::Pump(uint64_t untilUs) {
    collected_.clear();
    peer_.CollectOutput(untilUs, collected_);
    for (const auto& [startUs, byte] : collected_)
        Arrive(byte, UsToNs(startUs));
}

void Converter::InjectStray(const std::string& bytes) {
    const uint64_t now = world_.Clock().NowUs();
    Pump(now);
    for (char c : bytes)
        Arrive(static_cast<uint8_t>(c), UsToNs(now));
}

UsbStatus Converter::BulkIn(uint8_t* buffer, uint32_t capacity, uint32_t& length,
                            uint32_t timeoutMs) {
    length = 0;
    if (UsbStatus s = Ready(); s != UsbStatus::Ok)
        return s;
    SimClock& clock = world_.Clock();
    const bool withhold = withholdEnd_ > 0;
    const bool oneByteTail = oneByteTail_ > 0;
    const bool clearBit = clearStatusBit_ > 0;
    withholdEnd_ -= withhold ? 1 : 0;
    oneByteTail_ -= oneByteTail ? 1 : 0;
    clearStatusBit_ -= clearBit ? 1 : 0;

    auto emit = [&](uint32_t dataBytes) {
        buffer[length++] = clearBit ? (ModemStatus & ~1u) : ModemStatus;
        buffer[length++] = LineStatus;
        for (uint32_t i = 0; i < dataBytes; ++i) {
            buffer[length++] = rx_.front().byte;
            rx_.pop_front();
        }
    };

    uint64_t t = clock.NowUs();
    const uint64_t end = t + uint64_t(timeoutMs) * 1000u;
    uint64_t flushAt = t + LatencyUs;
    UsbStatus status = UsbStatus::Ok;
    for (;;) {
        Pump(t);
        const uint64_t nowNs = UsToNs(t);
        // Bytes arrive in order, and more than a packet's worth never matters here.
        size_t ready = 0;
        while (ready < rx_.size() && ready < PacketData && rx_[ready].arrivalNs <= nowNs)
            ++ready;
        const uint32_t room = capacity - length;
        if (ready >= PacketData) {
            if (room < PacketSize) {
                status = room == 0 ? UsbStatus::Ok : UsbStatus::Overflow;
                break;
            }
            emit(PacketData);
            flushAt = t + LatencyUs;
            continue;
        }
        if (t >= flushAt && !withhold) {
            if (oneByteTail) {
                if (room < 1) {
                    status = UsbStatus::Overflow;
                    break;
                }
                buffer[length++] = clearBit ? (ModemStatus & ~1u) : ModemStatus;
            } else {
                if (room < 2 + ready) {
                    status = UsbStatus::Overflow;
                    break;
                }
                emit(static_cast<uint32_t>(ready));
            }
            break;
        }
        if (t >= end) {
            status = UsbStatus::Timeout;
            break;
        }
        // Nothing happens between the events below: the bytes on the line arrive at times
        // fixed when they were sent, whenever they are taken from the peer, so the loop goes
        // from event to event instead of from byte to byte.
        uint64_t next = withhold ? end : std::min(flushAt, end);
        if (rx_.size() >= PacketData) {
            next = std::min(next, NsToUs(rx_[PacketData - 1].arrivalNs));
        } else {
            const uint64_t peerNext = peer_.NextOutputTime();
            if (peerNext != Never && peerNext > t)
                next = std::min(next, peerNext);
        }
        t = std::max(next, t + 1);
    }
    clock.AdvanceTo(t);
    return status;
}

std::vector<uint8_t> Converter::Descriptors() const {
    const uint8_t serialIndex = serial_.empty() ? 0 : SerialIndex;
    return {// Device: USB 2.0, vendor-specific, 8-byte control packets, one configuration.
            18, 1, 0x00, 0x02, 0, 0, 0, 8, uint8_t(vendorId_ & 0xFF), uint8_t(vendorId_ >> 8),
            uint8_t(productId_ & 0xFF), uint8_t(productId_ >> 8), 0x00, 0x06, 1, 2, serialIndex, 1,
            // Configuration 1: one interface, bus-powered, 90 mA.
            9, 2, 32, 0, 1, 1, 0, 0xA0, 45,
            // Interface 0: two bulk endpoints, vendor class.
            9, 4, 0, 0, 2, 0xFF, 0xFF, 0xFF, 2,
            // Endpoint 0x81 bulk in and 0x02 bulk out, 64-byte packets.
            7, 5, EndpointIn, 2, 64, 0, 0, 7, 5, EndpointOut, 2, 64, 0, 0};
}

void Converter::SetIds(uint16_t vendorId, uint16_t productId) {
    vendorId_ = vendorId;
    productId_ = productId;
}

std::vector<uint8_t> Converter::StringDescriptor(uint8_t index) const {
    std::string text;
    switch (index) {
    case 0:
        // Supported languages: US English.
        return {4, 3, 0x09, 0x04};
    case 1:
        text = "q5sim";
        break;
    case 2:
        text = "Q5 table converter";
        break;
    case SerialIndex:
        if (serial_.empty())
            return {};
        text = serial_;
        break;
    default:
        return {};
    }
    // A descriptor's length is one byte: 126 characters at most.
    text.resize(std::min<size_t>(text.size(), 126));
    std::vector<uint8_t> descriptor = {uint8_t(2 + 2 * text.size()), 3};
    for (char c : text) {
        descriptor.push_back(static_cast<uint8_t>(c));
        descriptor.push_back(0);
    }
    return descriptor;
}

void Converter::SetUnplugged(bool unplugged) {
    unplugged_ = unplugged;
    // Pulled out and in again, the device comes back unclaimed with its power-on line set-up.
    if (unplugged) {
        claimed_ = false;
        divisor_ = 0x4138;
        dataCharacteristics_ = Format8N1;
        rx_.clear();
    }
}

void Converter::DropBytes(bool toHost, uint32_t count) {
    drop_[toHost ? 1 : 0] = count;
}

void Converter::CorruptBytes(bool toHost, uint32_t count) {
    corrupt_[toHost ? 1 : 0] = count;
}

void Converter::OneByteTail(uint32_t transfers) {
    oneByteTail_ = transfers;
}

void Converter::ClearStatusBit(uint32_t transfers) {
    clearStatusBit_ = transfers;
}

void Converter::WithholdEnd(uint32_t transfers) {
    withholdEnd_ = transfers;
}

void Converter::ClearFaults() {
    drop_[0] = drop_[1] = 0;
    corrupt_[0] = corrupt_[1] = 0;
    oneByteTail_ = clearStatusBit_ = withholdEnd_ = 0;
}

} // namespace q5sim
