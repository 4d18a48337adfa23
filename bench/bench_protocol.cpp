// SPDX-License-Identifier: MIT
// What one query costs the host's CPU next to the time it spends on the wire, and how close
// a long memory read comes to the fewest commands and bytes the 256-byte read allows.
#include "Communication/q5TableComManager.h"
#include "Firmware.h"
#include "World.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <memory>

using namespace Varneth::DeviceDriver::Q5T::Communication;

namespace {

constexpr double BaudRate = 57600.0;
constexpr double BitsPerByte = 10.0;
double exchangeRatio = 0.0;

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double WireSeconds(uint64_t bytes) {
    return double(bytes) * BitsPerByte / BaudRate;
}

void GetStatusExchange(benchmark::State& state) {
    q5sim::World::Reset();
    auto manager = std::make_unique<q5TableComManager>(0);
    auto info = manager->GetInfo();
    const q5sim::Firmware& table = q5sim::World::Get().GetFirmware(0);
    const uint64_t bytesBefore = table.BytesReceived() + table.BytesSent();
    const double cpuBefore = CpuSeconds();
    for (auto _ : state)
        benchmark::DoNotOptimize(info->GetStatus());
    const double cpu = (CpuSeconds() - cpuBefore) / double(state.iterations());
    const uint64_t bytes = table.BytesReceived() + table.BytesSent() - bytesBefore;
    const double wire = WireSeconds(bytes) / double(state.iterations());
    exchangeRatio = cpu / wire;
    state.counters["wire_bytes"] = double(bytes) / double(state.iterations());
    state.counters["wire_us"] = wire * 1e6;
    state.counters["cpu/wire"] = exchangeRatio;
}
BENCHMARK(GetStatusExchange)->Unit(benchmark::kMicrosecond);

void ReadBigMemory(benchmark::State& state) {
    constexpr uint32_t Count = 122879;
    constexpr uint32_t Chunk = 256;
    // ";u8", 8 + 4 parameter digits, checksum, CR; ":$u8", error character, checksum, CR.
    constexpr uint64_t CommandBytes = 3 + 12 + 3;
    constexpr uint64_t AnswerFrameBytes = 5 + 3;
    constexpr uint64_t MinimumCommands = (Count + Chunk - 1) / Chunk;
    constexpr uint64_t MinimumBytes =
        MinimumCommands * (CommandBytes + AnswerFrameBytes) + 2ull * Count;

    q5sim::World::Reset();
    auto manager = std::make_unique<q5TableComManager>(0);
    auto flash = manager->GetFlash();
    const q5sim::Firmware& table = q5sim::World::Get().GetFirmware(0);
    uint64_t commands = 0, bytes = 0;
    for (auto _ : state) {
        const int before = table.CommandsReceived("u8");
        const uint64_t bytesBefore = table.BytesReceived() + table.BytesSent();
        benchmark::DoNotOptimize(flash->ReadBigMemory(0, Count, 2));
        commands = uint64_t(table.CommandsReceived("u8") - before);
        bytes = table.BytesReceived() + table.BytesSent() - bytesBefore;
    }
    state.counters["commands"] = double(commands);
    state.counters["min_commands"] = double(MinimumCommands);
    state.counters["wire_bytes"] = double(bytes);
    state.counters["min_wire_bytes"] = double(MinimumBytes);
    state.counters["wire_s"] = WireSeconds(bytes);
}
BENCHMARK(ReadBigMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (exchangeRatio <= 0) {
        std::printf("exchange cpu/wire: unknown (GetStatusExchange must run)\n");
        return 1;
    }
    std::printf("exchange cpu/wire: %.6f\n", exchangeRatio);
    return 0;
}
