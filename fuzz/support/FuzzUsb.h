// SPDX-License-Identifier: MIT
#pragma once
// A converter that delivers what a fuzzer chose: a fixed list of bulk-in transfers, each in
// a buffer of exactly its own size so that any read past a transfer is caught, then idle
// polls. It records what was written and nothing else; it never fails on its own.
#include "SerialUSB/Usb.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace q5fuzz {

class FuzzUsb : public Varneth::DeviceDriver::Q5T::LowLevel::Usb {
public:
    using Transfer = std::vector<uint8_t>;

    /// Converter packets carrying `payload`: 64-byte packets led by two status bytes (modem
    /// status bit 0 set), the last one short, as the converter ends every transfer.
    static Transfer Pack(const std::string& payload);

    void Queue(Transfer transfer) { transfers_.push_back(std::move(transfer)); }
    size_t Pending() const { return transfers_.size(); }
    /// Transfers delivered, idle polls included.
    size_t Reads() const { return reads_; }
    const std::string& Written() const { return written_; }

    FuzzUsb() : Usb("q5fuzz::FuzzUsb") {}

private:
    size_t CountDevices() override { return 1; }
    void OpenDevice(uint16_t) override { open_ = true; }
    void ReleaseDevice() noexcept override { open_ = false; }
    bool DeviceOpen() const override { return open_; }
    [[noreturn]] void ThrowNotOpen(const char* label) const override;
    [[noreturn]] void ThrowStatus(Status status, const char* label) const override;
    bool IsTimeout(Status) const override { return false; }
    Status ControlTransfer(bool, uint8_t, uint16_t, uint16_t, uint8_t*, uint16_t) override {
        return Success;
    }
    /// The next queued transfer, or an idle poll that lets the converter's latency pass on
    /// the simulated clock.
    Status BulkIn(uint8_t* buffer, uint32_t capacity, uint32_t& received) override;
    Status BulkOut(const uint8_t* buffer, uint32_t length) override;
    int32_t AbortTarget(int16_t) override { return 0; }
    std::string SerialNumberText() override { return "4711"; }

    bool open_ = false;
    std::deque<Transfer> transfers_;
    std::string written_;
    size_t reads_ = 0;
};

/// Splits `stream` into bulk-in transfers of lengths taken from `sizes` (one byte per
/// transfer, cycled; a zero byte stands for an idle poll) and queues them on `usb`.
void QueueStream(FuzzUsb& usb, const std::string& stream, const std::string& sizes);

/// Puts the right checksum digits before the CR of every frame in `text` (a frame runs from
/// a start character ';' or ':' to the next CR, at least three characters long), so that a
/// fuzzer reaches past the checksum test without computing sums itself.
std::string RepairChecksums(std::string text);

/// Holds a reference to the simulated instrument SDK while `pinned`, so that the library's
/// unloading it at every reset leaves it loaded and the next load is cheap; unpinned, the
/// library's own unloading unloads it for real, as in a host. (Its code carries no coverage
/// counters, which would not survive an unload.)
void PinInstrumentLibrary(bool pinned);

/// Aborts the process with `what` when `condition` is false: a property a target asserts.
void Require(bool condition, const char* what);

} // namespace q5fuzz
