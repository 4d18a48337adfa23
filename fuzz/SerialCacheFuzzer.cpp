// SPDX-License-Identifier: MIT
// The serial link's read cache against a model written from the converter's packet format:
// fuzzer-chosen bulk-in transfers (lengths, status bytes, data) and reads of fuzzer-chosen
// counts and time-outs must hand out exactly the data bytes, in order, none lost, none
// invented, and fail exactly where a transfer ends in a packet of a single byte.
#include "SerialUSB/SerialUSB.h"
#include "support/FuzzUsb.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

using q5fuzz::FuzzUsb;
using q5fuzz::Require;
using Varneth::DeviceDriver::Q5T::LowLevel::SerialUSB;
using Varneth::DeviceDriver::Q5T::LowLevel::Usb;
using Varneth::Utilities::Tools::SmartPointer;

namespace {

const char OneByteTail[] = "last package contains only one byte";

// The link as the converter's format describes it, kept apart from the implementation.
class Model {
public:
    explicit Model(std::deque<FuzzUsb::Transfer> transfers) : transfers_(std::move(transfers)) {}

    // The bytes a read returns, or false with the failure's text.
    bool Read(int32_t count, uint32_t timeoutMs, std::string& result, std::string& failure) {
        result.clear();
        if (count <= 0)
            return true;
        int32_t budget = std::max<int32_t>(5, int32_t((uint64_t(timeoutMs) + 8) / 16));
        size_t remaining = size_t(count);
        for (;;) {
            const size_t n = std::min(cache_.size(), remaining);
            result.append(cache_, 0, n);
            cache_.erase(0, n);
            remaining -= n;
            if (remaining == 0)
                return true;
            if (!Refresh(budget)) {
                failure = OneByteTail;
                return false;
            }
            if (budget <= 0)
                return true;
        }
    }

private:
    FuzzUsb::Transfer Next() {
        if (transfers_.empty())
            return {0x01, 0x60};
        FuzzUsb::Transfer t = std::move(transfers_.front());
        transfers_.pop_front();
        return t;
    }

    bool Refresh(int32_t& budget) {
        cache_.clear();
        FuzzUsb::Transfer t;
        while (budget > 0) {
            t = Next();
            if (t.size() > 2 && (t[0] & 1))
                break;
            --budget;
        }
        const size_t packets = t.size() / 64;
        for (size_t i = 0; i < packets; ++i)
            cache_.append(reinterpret_cast<const char*>(t.data()) + 64 * i + 2, 62);
        const size_t tail = t.size() - 64 * packets;
        if (tail == 1)
            return false;
        if (tail >= 2)
            cache_.append(reinterpret_cast<const char*>(t.data()) + 64 * packets + 2, tail - 2);
        return true;
    }

    std::deque<FuzzUsb::Transfer> transfers_;
    std::string cache_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    std::deque<FuzzUsb::Transfer> transfers;
    const int transferCount = in.ConsumeIntegralInRange<int>(0, 12);
    for (int i = 0; i < transferCount; ++i) {
        switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: // what the converter sends
            transfers.push_back(FuzzUsb::Pack(in.ConsumeRandomLengthString(400)));
            break;
        case 1: // an idle poll
            transfers.push_back({0x01, 0x60});
            break;
        default: { // any length, any bytes, the status bytes included
            const size_t length = in.ConsumeIntegralInRange<size_t>(0, 520);
            FuzzUsb::Transfer t = in.ConsumeBytes<uint8_t>(length);
            transfers.push_back(std::move(t));
            break;
        }
        }
    }

    auto* usb = new FuzzUsb;
    const SmartPointer<Usb> device(usb);
    for (const FuzzUsb::Transfer& t : transfers)
        usb->Queue(t);
    SerialUSB link(device);
    link.OpenDevice(0);
    Model model(transfers);

    while (in.remaining_bytes() > 0) {
        const int32_t count = in.ConsumeIntegralInRange<int32_t>(-2, 700);
        const uint32_t timeout = in.ConsumeIntegralInRange<uint32_t>(0, 120);
        std::string expected, expectedFailure;
        const bool expectSuccess = model.Read(count, timeout, expected, expectedFailure);
        try {
            const std::string got = link.Read(count, timeout);
            Require(expectSuccess, "a read succeeded where a one-byte packet must fail it");
            Require(got == expected, "the bytes read differ from the converter's data");
        } catch (const std::exception& e) {
            Require(!expectSuccess, "a read failed where the data was well formed");
            Require(expectedFailure == e.what(), "a read failed with an unexpected text");
        }
    }
    return 0;
}
