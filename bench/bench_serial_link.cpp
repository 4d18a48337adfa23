// The read cache's packet compaction against a plain memmove of the same transfer: the
// compaction removes the two status bytes of each 64-byte packet in place and should stay
// within half the speed of moving the bytes in one piece.
#include "SerialUSB/SerialUSB.h"
#include "SerialUSB/Usb.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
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
    void Scan(uint16_t& count) override { count = 1; }
    void Open(uint16_t) override {}
    void Close() override {}
    void DeviceIo(uint8_t, uint16_t, uint16_t, bool, uint8_t*, int16_t) override {}
    void DeviceIoSpecial(uint32_t, uint8_t, uint16_t, uint16_t, bool, uint8_t*, int16_t) override {}
    void Read(uint32_t, uint8_t* buffer, uint32_t& length) override {
        buffer[0] |= 0x01;
        length = TransferSize;
    }
    void Write(uint32_t, const uint8_t*, uint32_t) override {}
    int32_t Abort(int16_t) override { return 0; }
    void GetSerialNumber(char* buffer, size_t size) override {
        if (size)
            buffer[0] = '\0';
    }
};

void Compaction(benchmark::State& state) {
    SerialUSB link(SmartPointer<Usb>(new FullTransferUsb));
    link.OpenDevice(0);
    for (auto _ : state) {
        int32_t budget = 1;
        link.RefreshCache(budget, true);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * TransferSize);
}

void Memmove(benchmark::State& state) {
    std::vector<uint8_t> buffer(TransferSize + 2, 0x5A);
    for (auto _ : state) {
        std::memmove(buffer.data(), buffer.data() + 2, TransferSize);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * TransferSize);
}

BENCHMARK(Compaction);
BENCHMARK(Memmove);

// Keeps each benchmark's time per iteration for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Without colours, so that the closing line stays plain text.
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.iterations > 0)
                seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double compaction = reporter.seconds["Compaction"];
    const double memmove = reporter.seconds["Memmove"];
    if (compaction <= 0 || memmove <= 0) {
        std::printf("compaction/memmove speed: unknown (both benchmarks must run)\n");
        return 1;
    }
    // Speeds are bytes per time: the ratio of speeds is the inverse ratio of times.
    std::printf("compaction/memmove speed: %.2f\n", memmove / compaction);
    return 0;
}
