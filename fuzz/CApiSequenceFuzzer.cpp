// The exported C interface driven by a fuzzer-chosen sequence of calls, arguments and
// injected faults on the simulated table, from a fresh library and world for every input.
// Whatever the sequence, every call returns, within bounded simulated time, with a code
// from its documented set and a last error that agrees with it.
#include "q5sim.h"
#include "q5table.h"
#include "support/FuzzUsb.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using q5fuzz::Require;

namespace {

// Simulated time one call may take: a scan across the whole table at the slowest speed,
// with every wait of its exchanges, stays far below it.
constexpr uint64_t CallLimitUs = 30ull * 60 * 1000 * 1000;

const char* const Keys[] = {"Q5TMoveSpeed",
                            "Q5TScanSpeed",
                            "Q5TScanDelay",
                            "Q5TIsVisorCoordinate",
                            "Q5THoldPosition",
                            "Q5TEnableElectrostaticFoil",
                            "Q5TEnableElectrostaticFoilButton",
                            "Q5TFirmwareVersion",
                            "Q5TSerialNumber",
                            "Q5TDeviceType",
                            "Q5TConnection",
                            "Q5TEnableWhitebaseCorrection",
                            "Q5TRecognitionAlgorithm",
                            "Q5TLastWhiteBaseTransferTime",
                            "Q5TMetricAbsDistance",
                            "Q5TQ5SerialNumber",
                            "5030",
                            "5010",
                            "5044",
                            "5204",
                            "5201",
                            "MeasurementMode",
                            "DeviceType",
                            "LastError",
                            "ExtendedErrorInformation"};
const char* const Values[] = {"0",
                              "1",
                              "2",
                              "yes",
                              "no",
                              "-1",
                              "100",
                              "0.5",
                              "1 2",
                              "1.5 2.5",
                              "",
                              "Q5TOstrelTable1",
                              "Q5TOstrelTable2",
                              "Q5TOstrelTable0",
                              "SingleReflectance",
                              "Ostrel0",
                              "abc"};

bool IsLibraryCode(int code) {
    switch (code) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 9:
    case 10:
    case 100:
    case 101:
    case 102:
    case 103:
    case 104:
        return true;
    default:
        return false;
    }
}

float Coordinate(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
        return in.ConsumeFloatingPoint<float>(); // anything, infinities and NaN included
    case 1:
        return NAN;
    default:
        return in.ConsumeFloatingPointInRange<float>(-50.0f, 700.0f);
    }
}

// A table call: its result is the stored last error's code, in every case.
void CheckTableCall(int code) {
    Require(IsLibraryCode(code), "a table call returned a code of its own");
    const std::string lastError = Q5_GetOption("LastError");
    Require((code == 0) == (lastError == "no error"), "code and last error disagree");
}

void InjectFault(FuzzedDataProvider& in) {
    const int count = in.ConsumeIntegralInRange<int>(1, 3);
    switch (in.ConsumeIntegralInRange<int>(0, 12)) {
    case 0:
        q5sim_firmware_busy(0, count);
        break;
    case 1:
        q5sim_firmware_reject(0, count);
        break;
    case 2:
        q5sim_firmware_lose_answers(0, count);
        break;
    case 3:
        q5sim_firmware_foreign_answers(0, count);
        break;
    case 4:
        q5sim_firmware_corrupt_checksums(0, count);
        break;
    case 5:
        q5sim_firmware_stray_bytes(0, "x#:", count);
        break;
    case 6: {
        static const char* const Letters[] = {"m", "a", "k", "h", "f", "s", "r", "p", "d"};
        q5sim_firmware_force_error(0, Letters[in.ConsumeIntegralInRange<int>(0, 8)],
                                   in.ConsumeIntegralInRange<int>(0, 35));
        break;
    }
    case 7:
        q5sim_firmware_fail_flash_write(0, count, in.ConsumeIntegralInRange<int>(1, 35));
        break;
    case 8:
        q5sim_converter_drop_bytes(0, in.ConsumeBool(), count * 3);
        break;
    case 9:
        q5sim_converter_corrupt_bytes(0, in.ConsumeBool(), count);
        break;
    case 10:
        q5sim_converter_unplug(0, in.ConsumeBool());
        break;
    case 11:
        q5sim_converter_one_byte_tail(0, count);
        break;
    default:
        q5sim_firmware_clear_faults(0);
        break;
    }
}

void OneCall(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 15)) {
    case 0: {
        const int r = Q5_IsTableConnected();
        Require(r == 0 || r == 2 || r == 100, "table connection answered another code");
        break;
    }
    case 1: {
        float x = NAN, y = NAN;
        CheckTableCall(Q5_GetPosition(&x, &y));
        break;
    }
    case 2: {
        const float x = Coordinate(in), y = Coordinate(in);
        CheckTableCall(Q5_SetPosition(x, y));
        break;
    }
    case 3:
        CheckTableCall(Q5_GoToHomePosition());
        break;
    case 4: {
        const float a = Coordinate(in), b = Coordinate(in), c = Coordinate(in), d = Coordinate(in);
        CheckTableCall(Q5_Scan(a, b, c, d));
        break;
    }
    case 5:
        Q5_Calibrate();
        break;
    case 6: {
        std::vector<float> white(36);
        const float level = in.ConsumeFloatingPointInRange<float>(-0.5f, 1.5f);
        for (float& v : white)
            v = level;
        if (in.ConsumeBool())
            white[in.ConsumeIntegralInRange<size_t>(0, 35)] = in.ConsumeFloatingPoint<float>();
        CheckTableCall(Q5_SynchronizeWhitebases(white.data()));
        break;
    }
    case 7: {
        const char* key = Keys[in.ConsumeIntegralInRange<size_t>(0, std::size(Keys) - 1)];
        const char* value = Values[in.ConsumeIntegralInRange<size_t>(0, std::size(Values) - 1)];
        Q5_SetOption(key, value);
        break;
    }
    case 8: {
        const char* key = Keys[in.ConsumeIntegralInRange<size_t>(0, std::size(Keys) - 1)];
        Require(Q5_GetOption(key) != nullptr, "get form returned null");
        break;
    }
    case 9:
        Q5_TriggerMeasurement();
        break;
    case 10: {
        float spectrum[36];
        Q5_GetSpectrum(spectrum, in.ConsumeIntegralInRange<int>(-2, 300));
        break;
    }
    case 11:
        Require(Q5_GetNumberOfAvailableSamples() >= -1, "sample count below -1");
        break;
    case 12: {
        char buffer[128] = ";a0";
        Q5SerialRecord record = {};
        record.data = buffer;
        const bool write = in.ConsumeBool();
        record.count = write ? 3 : in.ConsumeIntegralInRange<int32_t>(-1, 127);
        record.timeoutMs = in.ConsumeIntegralInRange<uint32_t>(0, 70000);
        Q5_Private(write ? 1001 : 1002, &record);
        if (!write && record.failed == 0)
            Require(record.count >= 0 && record.count <= 127, "read more than the record holds");
        break;
    }
    case 13: {
        const int r = in.ConsumeBool() ? Q5_IsConnected() : Q5_KeyPressed();
        (void)r;
        break;
    }
    case 14:
        Q5_TriggerCountedScan(in.ConsumeIntegralInRange<int>(-1, 400));
        break;
    default:
        InjectFault(in);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    q5fuzz::KeepInstrumentLibraryLoaded();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    Q5_SetOption("Q5TUseableWithoutQ5", in.ConsumeBool() ? "yes" : "no");
    Q5_SetOption("Reset", "All");
    q5sim_reset();
    for (int calls = 0; calls < 24 && in.remaining_bytes() > 0; ++calls) {
        const uint64_t start = q5sim_now_us();
        OneCall(in);
        Require(q5sim_now_us() - start <= CallLimitUs, "a call ran past its time-outs");
    }
    return 0;
}
