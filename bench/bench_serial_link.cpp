// SPDX-License-Identifier: MIT
// The read cache's refill (one bulk-in transfer, its packets' status bytes removed in place)
// in CPU time per data byte, against the time a byte takes on the table's serial line. The
// refill only has to stay far below the line's time, which it does by orders of magnitude.
#include "SerialUSB/SerialUSB.h"
#include "SerialUSB/Usb.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using Varneth::DeviceDriver::Q5T::LowLevel::SerialUSB;
using Varneth::DeviceDriver::Q5T::LowLevel::Usb;
using Varneth::Utilities::Tools::SmartPointer;

namespace {

constexpr uint32_t TransferSize = SerialUSB::CacheSize;

// Delivers a full transfer on every read without copying it: the cache already holds
// 131 072 bytes, and only the first status byte must look like the converter's, so that
// what is measured is the compaction alone.
class FullTransferUsb : public Usb {
public:
    FullTransferUsb() : Usb("FullTransferUsb") {}

private:
    size_t CountDevices() override { return 1; }
    void OpenDevice(uint16_t) override { open_ = true; }
    void ReleaseDevice() noexcept override { open_ = false; }
    // Usb::Open refuses a device that is open already.
    bool DeviceOpen() const override { return open_; }
    [[noreturn]] void ThrowNotOpen(const char*) const override { std::abort(); }
    [[noreturn]] void ThrowStatus(Status, const char*) const override { std::abort(); }
    bool IsTimeout(Status) const override { return false; }
    Status ControlTransfer(bool, uint8_t, uint16_t, uint16_t, uint8_t*, uint16_t) override {
        return Success;
    }
    Status BulkIn(uint8_t* buffer, uint32_t, uint32_t& received) override {
        buffer[0] |= 0x01;
        received = TransferSize;
        return Success;
    }
    Status BulkOut(const uint8_t*, uint32_t) override { return Success; }
    int32_t AbortTarget(int16_t) override { return 0; }
    std::string SerialNumberText() override { return std::string(); }

    bool open_ = false;
};

// 57 600 baud, 8N1: ten bits on the line for each byte.
constexpr double WireSecondsPerByte = 10.0 / 57600.0;
// What one full transfer leaves in the cache: 62 data bytes of every 64-byte packet.
constexpr double DataPerTransfer = TransferSize / 64 * 62;

void Refill(benchmark::State& state) {
    SerialUSB link(SmartPointer<Usb>(new FullTransferUsb));
    link.OpenDevice(0);
    for (auto _ : state) {
        int32_t budget = 1;
        link.RefreshCache(budget, true);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * TransferSize);
}

BENCHMARK(Refill);

// Keeps the refill's CPU time per iteration for the closing comparison.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Without colours, so that the closing line stays plain text.
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.iterations > 0)
                cpuSeconds[run.benchmark_name()] =
                    run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    std::map<std::string, double> cpuSeconds;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double refill = reporter.cpuSeconds["Refill"];
    if (refill <= 0) {
        std::printf("refill/wire time per byte: unknown (the benchmark must run)\n");
        return 1;
    }
    const double perByte = refill / DataPerTransfer;
    std::printf("refill CPU time per byte: %.3g ns; wire time per byte: %.3g us\n", perByte * 1e9,
                WireSecondsPerByte * 1e6);
    std::printf("refill/wire time per byte: %.2g\n", perByte / WireSecondsPerByte);
    return 0;
}
