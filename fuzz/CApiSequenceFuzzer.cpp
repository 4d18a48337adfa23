// SPDX-License-Identifier: MIT
// The exported C interface driven by a fuzzer-chosen sequence of calls: all 22 exports with
// their arguments (null pointers among them), the host's two handlers (which may call back
// in or throw), device messages, private commands of the library and of the instrument SDK,
// faults injected into the simulated table and instruments, and restarts of the library.
// Every input starts from a freshly loaded library, the default world and an empty state
// folder.
//
// Whatever the sequence: every call returns within bounded simulated time, with a code from
// its documented set and a last error that agrees with it, which the error handler heard; a
// null pointer is refused with 10 before anything is reached; the handlers registered are
// the ones handed back. And after a white-base synchronisation, cut short or not, a
// restarted library opens the table, which then holds a whole block with a white base it
// had before or was given, never neither.
#include "Firmware.h"
#include "q5sim.h"
#include "q5table.h"
#include "support/FuzzUsb.h"
#include "support/FuzzWorld.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using q5fuzz::Require;

namespace {

// Simulated time one call may take: a scan across the whole table at the slowest speed,
// with every wait of its exchanges, stays far below it.
constexpr uint64_t CallLimitUs = 30ull * 60 * 1000 * 1000;
constexpr size_t MaximumCalls = 96;

const char* const Keys[] = {"Q5TMoveSpeed",
                            "Q5TScanSpeed",
                            "Q5TScanDelay",
                            "Q5TIsVisorCoordinate",
                            "Q5THoldPosition",
                            "Q5TEnableElectrostaticFoil",
                            "Q5TEnableElectrostaticFoilButton",
                            "Q5TFirmwareVersion",
                            "Q5TSerialNumber",
                            "Q5TMetricAbsHomeMovements",
                            "Q5TMetricAbsMovements",
                            "Q5TMetricAbsDistance",
                            "Q5TMetricResets",
                            "Q5TMetricRelHomeMovements",
                            "Q5TMetricRelMovements",
                            "Q5TMetricRelDistance",
                            "Q5TLastWhiteBaseTransferTime",
                            "Q5TMaxSpeed",
                            "Q5TFlash_3000",
                            "Q5TFlash_1009",
                            "Q5TEnableWhitebaseCorrection",
                            "Q5TRecognitionAlgorithm",
                            "Q5TUseableWithoutQ5",
                            "Q5TWriteToSerialLogFile",
                            "Q5TSerialPortLogFile",
                            "Q5TDeviceType",
                            "Q5TConnection",
                            "Q5TQ5SerialNumber",
                            "Q5TVersion",
                            "Q5TBuildVersion",
                            "Q5TFlashBlock",
                            "Q5TFlashRepair",
                            "LastError",
                            "ExtendedErrorInformation",
                            "Please throw an exception in the q5ax SDK",
                            "5010",
                            "5020",
                            "5030",
                            "5040",
                            "5041",
                            "5042",
                            "5043",
                            "5044",
                            "5060",
                            "5201",
                            "5204",
                            "5999",
                            "MeasurementMode",
                            "DeviceType",
                            "SerialNumber",
                            "IntegrationTime",
                            "Recognition",
                            "ColorSpaceDescription.Type",
                            "Colorimetric.Illumination",
                            "1100",
                            "Reset",
                            "",
                            nullptr};
const char* const Values[] = {"0",
                              "1",
                              "2",
                              "3",
                              "yes",
                              "no",
                              "-1",
                              "-5",
                              "100",
                              "500",
                              "0.5",
                              "1 2",
                              "1.5 2.5",
                              " 7 ",
                              "0x10",
                              "1e999",
                              "1.5.5",
                              "maybe",
                              "Q5TOstrelTable1",
                              "Q5TOstrelTable2",
                              "Q5TOstrelTable0",
                              "Q5TOstrelTable1x",
                              "SingleReflectance",
                              "ScanningReflectance",
                              "Ostrel0",
                              "Ostrel1",
                              "CIELab",
                              "D65",
                              "All",
                              "Q5TAll",
                              "FTDI",
                              "abc",
                              "",
                              nullptr};

// The exports whose failure the error handler hears, by the name it hears.
enum Export {
    IsTableConnected,
    GetPosition,
    SetPosition,
    GoToHomePosition,
    Scan,
    Calibrate,
    SynchronizeWhitebases,
    SetOption,
    GetOption,
    TriggerMeasurement,
    TriggerCountedScan,
    GetSpectrum,
    GetTriStimulus,
    GetDensities,
    GetDensity,
    SetSubstrate,
    Private,
};
const char* const ExportNames[] = {"Q5_IsTableConnected",
                                   "Q5_GetPosition",
                                   "Q5_SetPosition",
                                   "Q5_GoToHomePosition",
                                   "Q5_Scan",
                                   "Q5_Calibrate",
                                   "Q5_SynchronizeWhitebases",
                                   "Q5_SetOption",
                                   "Q5_GetOption",
                                   "Q5_TriggerMeasurement",
                                   "Q5_TriggerCountedScan",
                                   "Q5_GetSpectrum",
                                   "Q5_GetTriStimulus",
                                   "Q5_GetDensities",
                                   "Q5_GetDensity",
                                   "Q5_SetSubstrate",
                                   "Q5_Private"};

bool IsKnownCode(int code) {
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
        // The instrument SDK's own codes reach the host unchanged.
        return code >= 20 && code <= 27;
    }
}

// What the host thinks the library holds, and what the table may hold after a restart.
struct Model {
    Q5ErrorHandler errorHandler = nullptr;
    // False once a reset may or may not have happened (one asked for inside a handler).
    bool errorHandlerKnown = true;
    Q5DeviceMessageHandler deviceHandler = nullptr;

    // The table's block was erased by the world, not by a write of the library.
    bool erasedByWorld = false;
    // Every white base the table's block has held in this input or was to be given: the
    // block a restart finds holds one of them.
    std::vector<std::array<float, 36>> whites;
    // The table's block as the get form of "Q5TFlashBlock" gave it last.
    std::string blockText;
};

// What the handlers are to do, and what they heard; handlers are plain functions.
struct Handlers {
    int errorMode = 0;
    int deviceMode = 0;
    int depth = 0;
    struct Heard {
        std::string function;
        int code;
        std::string message;
    };
    std::vector<Heard> heard;
    bool threw = false;
};

Model model;
Handlers handlers;
// Simulated time the fuzzer let pass itself, not counted against the calls.
uint64_t waitedUs = 0;

void Wait(double ms) {
    const uint64_t before = q5sim_now_us();
    q5sim_advance_ms(ms);
    waitedUs += q5sim_now_us() - before;
}

// Q5FUZZ_TRACE=1 prints every step of an input, for reading a crash by hand.
bool tracing = false;

__attribute__((format(printf, 1, 2))) void Trace(const char* format, ...) {
    if (!tracing)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

class HostException : public Q5SDK::Exception {};

void Q5_CALL OnError(const char* function, int code, const char* message) {
    Require(function != nullptr && message != nullptr, "the error handler got a null text");
    Require(code != 0, "the error handler heard code 0");
    handlers.heard.push_back({function, code, message});
    if (handlers.depth > 0)
        return;
    ++handlers.depth;
    switch (handlers.errorMode) {
    case 1: {
        const std::string last = Q5_GetOption("LastError");
        Require(last == message, "inside the error handler LastError names another error");
        break;
    }
    case 2: {
        const Q5ErrorHandler previous = Q5_RegisterErrorHandler(nullptr);
        Require(previous == &OnError, "inside the error handler another handler was registered");
        model.errorHandler = nullptr;
        break;
    }
    case 3:
        --handlers.depth;
        handlers.threw = true;
        throw HostException();
    case 4:
        --handlers.depth;
        throw std::runtime_error("a host handler failing otherwise");
    default:
        break;
    }
    --handlers.depth;
}

int Q5_CALL OnDeviceMessage(int, const char* text) {
    Require(text != nullptr, "the device-message handler got a null text");
    switch (handlers.deviceMode) {
    case 1:
        return 7;
    case 2: {
        // Unloading the instrument SDK from inside its own dispatch: refused, or done once
        // the dispatch has returned.
        const int result = Q5_SetOption("Reset", "All");
        Require(result == 0 || result == 10, "a reset inside the device-message handler");
        model.errorHandlerKnown = false;
        return result;
    }
    case 3:
        Require(Q5_GetOption("Q5TVersion") != nullptr, "the version read inside a handler");
        return 0;
    default:
        return 0;
    }
}

std::string LastError() {
    return Q5_GetOption("LastError");
}

// A call that returns a code: the stored last error agrees with it, and the error handler
// heard the failure under the export's name.
void CheckCode(int code, Export which) {
    const std::string last = LastError();
    Trace("%s -> %d \"%s\"\n", ExportNames[which], code, last.c_str());
    Require(IsKnownCode(code), "a call returned a code of its own");
    Require((code == 0) == (last == "no error"), "code and last error disagree");
    if (code == 0 || !model.errorHandlerKnown || model.errorHandler == nullptr)
        return;
    const bool heard = std::any_of(handlers.heard.begin(), handlers.heard.end(), [&](auto& h) {
        return h.function == ExportNames[which] && h.code == code && h.message == last;
    });
    Require(heard, "the error handler did not hear the failure");
}

// A call refused for a null pointer: code 10 before anything was reached.
struct Untouched {
    explicit Untouched(const char* function)
        : function_(function), startUs_(q5sim_now_us()),
          calls_(function ? q5sim_instruments_calls(function) : 0) {}
    void Check(int code) const {
        Trace("null pointer to %s -> %d\n", function_ ? function_ : "a table call", code);
        Require(code == 10, "a null pointer was not refused with 10");
        Require(LastError() == "parameter must not be null", "null pointer refused otherwise");
        Require(q5sim_now_us() == startUs_, "a call refused for a null pointer took time");
        if (function_)
            Require(q5sim_instruments_calls(function_) == calls_,
                    "a call refused for a null pointer reached the instrument SDK");
    }
    const char* function_;
    uint64_t startUs_;
    int calls_;
};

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

int Index(FuzzedDataProvider& in) {
    return in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(-2, 8) : in.ConsumeIntegral<int>();
}

const char* Pick(FuzzedDataProvider& in, const char* const* list, size_t count) {
    return list[in.ConsumeIntegralInRange<size_t>(0, count - 1)];
}

// --- the table's configuration block, read from the simulated flash ------------------------

constexpr unsigned BlockAddress = q5sim::Firmware::ConfigAddress;

uint32_t Word(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// The block in the table's flash when it is whole: its length word first (16 to 8192), the
// bytes summing to zero with the checksum word at its end; empty otherwise.
std::vector<uint8_t> ValidBlock() {
    std::vector<uint8_t> head(4);
    Require(q5sim_firmware_read_flash(0, BlockAddress, head.data(), 4) == 0, "flash read");
    const uint32_t size = Word(head, 0);
    if (size < 16 || size > 8192 || size % 4 != 0)
        return {};
    std::vector<uint8_t> block(size);
    Require(q5sim_firmware_read_flash(0, BlockAddress, block.data(), size) == 0, "flash read");
    uint32_t sum = 0;
    for (size_t i = 0; i + 4 < size; ++i)
        sum += block[i];
    if (sum + Word(block, size - 4) != 0)
        return {};
    return block;
}

// Where the white base lies in the block: the factory block holds the tile's spectrum.
size_t WhiteOffset() {
    static const size_t offset = [] {
        q5fuzz::StartOver();
        const std::vector<uint8_t> block = ValidBlock();
        float tile[36];
        q5sim_tile_spectrum(tile);
        uint8_t pattern[sizeof tile];
        std::memcpy(pattern, tile, sizeof tile);
        const auto at = std::search(block.begin(), block.end(), pattern, pattern + sizeof tile);
        Require(at != block.end(), "the factory block does not hold the tile's white base");
        return size_t(at - block.begin());
    }();
    return offset;
}

bool HoldsWhite(const std::vector<uint8_t>& block, const std::array<float, 36>& white) {
    return block.size() >= WhiteOffset() + sizeof white &&
           std::memcmp(block.data() + WhiteOffset(), white.data(), sizeof white) == 0;
}

void ForgetHandlerAtReset() {
    model.errorHandler = nullptr;
    model.errorHandlerKnown = true;
}

// The library restarted, the table left alone long enough for any move to end and rid of
// the faults still pending. It must open whenever there is something to open it from: a
// whole block in its flash, or the library's copy on the host, which a write of the library
// (a synchronisation, a calibration) never goes without. Then its flash holds a whole block.
void RestartAndCheck() {
    Trace("restart\n");
    Q5_SetOption("Reset", "All");
    ForgetHandlerAtReset();
    Wait(double(CallLimitUs) / 1000.0);
    q5sim_firmware_clear_faults(0);
    q5sim_converter_clear_faults(0);
    q5sim_converter_unplug(0, 0);
    const bool whole = !ValidBlock().empty();
    if (!whole && model.erasedByWorld && !q5fuzz::StateFolderHoldsAnything())
        return; // nothing to open it from: the table says so
    Require(Q5_SetOption("Q5TUseableWithoutQ5", "yes") == 0, "usable without instrument");
    const int opened = Q5_IsTableConnected();
    Trace("reopened -> %d \"%s\"\n", opened, LastError().c_str());
    Require(opened == 0, "the table does not open after a restart");
    const std::vector<uint8_t> block = ValidBlock();
    Require(!block.empty(), "the table opened without a whole configuration block");
    Require(std::any_of(model.whites.begin(), model.whites.end(),
                        [&](const auto& white) { return HoldsWhite(block, white); }),
            "the table holds a white base it never had and was never given");
    model.erasedByWorld = false;
}

// --- calls -------------------------------------------------------------------------------

void TableCall(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 6)) {
    case 0: {
        const int r = Q5_IsTableConnected();
        Trace("Q5_IsTableConnected -> %d\n", r);
        Require(r == 0 || r == 2 || r == 100, "table connection answered another code");
        break;
    }
    case 1: {
        float x = NAN, y = NAN;
        const int nulls =
            in.ConsumeIntegralInRange<int>(0, 3) == 0 ? in.ConsumeIntegralInRange<int>(1, 3) : 0;
        const Untouched before(nullptr);
        const int code = Q5_GetPosition(nulls & 1 ? nullptr : &x, nulls & 2 ? nullptr : &y);
        if (nulls)
            before.Check(code);
        else
            CheckCode(code, GetPosition);
        break;
    }
    case 2: {
        const float x = Coordinate(in), y = Coordinate(in);
        CheckCode(Q5_SetPosition(x, y), SetPosition);
        break;
    }
    case 3:
        CheckCode(Q5_GoToHomePosition(), GoToHomePosition);
        break;
    case 4: {
        const float a = Coordinate(in), b = Coordinate(in), c = Coordinate(in), d = Coordinate(in);
        CheckCode(Q5_Scan(a, b, c, d), Scan);
        break;
    }
    case 5:
        CheckCode(Q5_Calibrate(), Calibrate);
        break;
    default: {
        if (in.ConsumeIntegralInRange<int>(0, 7) == 0) {
            const Untouched before(nullptr);
            before.Check(Q5_SynchronizeWhitebases(nullptr));
            break;
        }
        std::array<float, 36> white;
        const float level = in.ConsumeFloatingPointInRange<float>(-0.5f, 1.5f);
        const float slope = in.ConsumeFloatingPointInRange<float>(-0.01f, 0.01f);
        for (size_t i = 0; i < white.size(); ++i)
            white[i] = level + slope * float(i);
        if (in.ConsumeBool()) {
            const size_t at = in.ConsumeIntegralInRange<size_t>(0, 35);
            white[at] = in.ConsumeFloatingPoint<float>();
        }
        model.whites.push_back(white);
        const int code = Q5_SynchronizeWhitebases(white.data());
        CheckCode(code, SynchronizeWhitebases);
        if (code == 0) {
            Require(HoldsWhite(ValidBlock(), white), "a synchronisation reported done is not");
            model.erasedByWorld = false;
        }
        break;
    }
    }
}

// The measurement exports, with output buffers of exactly their size.
void MeasurementCall(FuzzedDataProvider& in) {
    const bool null = in.ConsumeIntegralInRange<int>(0, 5) == 0;
    switch (in.ConsumeIntegralInRange<int>(0, 9)) {
    case 0:
        CheckCode(Q5_TriggerMeasurement(), TriggerMeasurement);
        break;
    case 1: {
        const int count =
            in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(-1, 400) : in.ConsumeIntegral<int>();
        CheckCode(Q5_TriggerCountedScan(count), TriggerCountedScan);
        break;
    }
    case 2: {
        std::vector<float> spectrum(36);
        const Untouched before("Q5_GetSpectrum");
        const int code = Q5_GetSpectrum(null ? nullptr : spectrum.data(), Index(in));
        null ? before.Check(code) : CheckCode(code, GetSpectrum);
        break;
    }
    case 3: {
        std::vector<float> values(3);
        const Untouched before("Q5_GetTriStimulus");
        const int code = Q5_GetTriStimulus(null ? nullptr : values.data(), Index(in));
        null ? before.Check(code) : CheckCode(code, GetTriStimulus);
        break;
    }
    case 4: {
        std::vector<float> values(4);
        std::vector<int> selected(1);
        const int nulls = null ? in.ConsumeIntegralInRange<int>(1, 3) : 0;
        const Untouched before("Q5_GetDensities");
        const int code = Q5_GetDensities(nulls & 1 ? nullptr : values.data(),
                                         nulls & 2 ? nullptr : selected.data(), Index(in));
        nulls ? before.Check(code) : CheckCode(code, GetDensities);
        break;
    }
    case 5: {
        std::vector<float> value(1);
        const Untouched before("Q5_GetDensity");
        const int code = Q5_GetDensity(null ? nullptr : value.data(), Index(in));
        null ? before.Check(code) : CheckCode(code, GetDensity);
        break;
    }
    case 6: {
        std::vector<float> substrate(36, in.ConsumeFloatingPointInRange<float>(-0.5f, 1.5f));
        const Untouched before("Q5_SetSubstrate");
        const int code = Q5_SetSubstrate(null ? nullptr : substrate.data());
        null ? before.Check(code) : CheckCode(code, SetSubstrate);
        break;
    }
    case 7:
        Require(Q5_GetNumberOfAvailableSamples() >= -1, "sample count below -1");
        break;
    case 8:
        Q5_IsConnected();
        break;
    default:
        Q5_KeyPressed();
        break;
    }
}

void OptionCall(FuzzedDataProvider& in) {
    const char* key = Pick(in, Keys, std::size(Keys));
    const bool block = key && std::strcmp(key, "Q5TFlashBlock") == 0;
    if (in.ConsumeBool()) {
        // A block is written back as it was read, or with one character changed, which its
        // checks must refuse before anything is written.
        std::string blockValue;
        const int blockForm = block ? in.ConsumeIntegralInRange<int>(0, 3) : 3;
        if (blockForm < 2) {
            if (model.blockText.empty())
                model.blockText = Q5_GetOption("Q5TFlashBlock");
            blockValue = model.blockText;
            if (blockForm == 1 && !blockValue.empty()) {
                const size_t at = in.ConsumeIntegralInRange<size_t>(0, blockValue.size() - 1);
                blockValue[at] = char(blockValue[at] ^ in.ConsumeIntegralInRange<int>(1, 127));
            }
        }
        const char* value =
            blockForm < 2 ? blockValue.c_str() : Pick(in, Values, std::size(Values));
        const bool reset = key && value && std::strcmp(key, "Reset") == 0 &&
                           (std::strcmp(value, "All") == 0 || std::strcmp(value, "Q5TAll") == 0);
        const int code = Q5_SetOption(key, value);
        Trace("set \"%s\" = \"%.60s\": ", key ? key : "(null)", value ? value : "(null)");
        if (reset) {
            Trace("reset -> %d \"%s\"\n", code, LastError().c_str());
            Require(code == 0, "a reset failed");
            ForgetHandlerAtReset();
        } else if (!key || !*key || !value || !*value) {
            // The key is looked at first.
            const bool null = !key || (*key && !value);
            Require(code == 10, "a null or empty option text was not refused with 10");
            Require(LastError() ==
                        (null ? "parameter must not be null" : "parameter must not be empty"),
                    "a null or empty option text refused otherwise");
        } else {
            CheckCode(code, SetOption);
        }
        return;
    }
    const char* answer = Q5_GetOption(key);
    Trace("get \"%s\" = \"%.60s\"\n", key ? key : "(null)", answer);
    Require(answer != nullptr, "the get form returned null");
    const std::string text = answer;
    const bool describesPrevious = key && (std::strcmp(key, "LastError") == 0 ||
                                           std::strcmp(key, "ExtendedErrorInformation") == 0);
    if (!key || !*key)
        Require(LastError() == (key ? "parameter must not be empty" : "parameter must not be null"),
                "a null or empty key refused otherwise");
    if (!describesPrevious && LastError() != "no error")
        Require(text.empty(), "a failed get form returned text");
    if (block && !text.empty())
        model.blockText = text;
}

// A private command with a record that fits it: the library's own, or the instrument SDK's.
void PrivateCall(FuzzedDataProvider& in) {
    static const int Commands[] = {1001, 1002, 1000, 1003, 1999, 0, 1, 5, 2, 7, 999, 2000, -1};
    int command = Commands[in.ConsumeIntegralInRange<size_t>(0, std::size(Commands) - 1)];
    if (command == 1003)
        command = in.ConsumeIntegralInRange<int>(1000, 1999);
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0) {
        const Untouched before(nullptr);
        before.Check(Q5_Private(command, nullptr));
        return;
    }
    Trace("private %d\n", command);
    if (command == 1001 || command == 1002) {
        std::string bytes = in.ConsumeRandomLengthString(300);
        if (in.ConsumeBool())
            bytes = q5fuzz::RepairChecksums(bytes);
        std::vector<char> buffer(bytes.begin(), bytes.end());
        Q5SerialRecord record = {};
        record.data = buffer.empty() ? nullptr : buffer.data();
        int32_t wanted = in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(-1, 300)
                                          : in.ConsumeIntegral<int32_t>();
        // What is written lies in the host's buffer (or there is none, which is refused).
        if (command == 1001 && record.data)
            wanted = in.ConsumeBool() ? int32_t(buffer.size())
                                      : std::min(wanted, int32_t(buffer.size()));
        record.count = wanted;
        record.timeoutMs = in.ConsumeIntegralInRange<uint32_t>(0, 70000);
        Q5_Private(command, &record);
        Require(record.errorText != nullptr, "a serial record without its error text");
        Require(std::strlen(record.errorText) <= 512, "a serial error text beyond its buffer");
        Require((record.failed & 0xFF) == 0 || *record.errorText != '\0',
                "a failed serial record says nothing");
        if (command == 1002 && (record.failed & 0xFF) == 0)
            Require(record.count >= 0 && record.count <= std::max(wanted, 0),
                    "read more than was asked for");
        return;
    }
    float values[36] = {};
    std::vector<std::vector<float>> spectra(in.ConsumeIntegralInRange<size_t>(0, 4),
                                            std::vector<float>(36, 0.5f));
    std::vector<float*> pointers;
    for (auto& s : spectra)
        pointers.push_back(in.ConsumeIntegralInRange<int>(0, 9) == 0 ? nullptr : s.data());
    std::vector<uint16_t> positions(in.ConsumeIntegralInRange<size_t>(0, 64));
    for (auto& p : positions)
        p = in.ConsumeIntegral<uint16_t>();
    int code = 0;
    if (command == 0) {
        static const char* const Names[] = {"q5AxCorrection", "other", nullptr};
        struct {
            uint8_t enable;
            const char* name;
            float* values;
        } record = {in.ConsumeIntegralInRange<uint8_t>(0, 2), Pick(in, Names, std::size(Names)),
                    in.ConsumeBool() ? values : nullptr};
        code = Q5_Private(command, &record);
    } else if (command == 1) {
        struct {
            float** spectra;
            int32_t count;
        } record = {pointers.empty() ? nullptr : pointers.data(), int32_t(pointers.size())};
        if (in.ConsumeIntegralInRange<int>(0, 7) == 0)
            record.count = -1;
        code = Q5_Private(command, &record);
    } else if (command == 5) {
        struct {
            uint16_t* positions;
            int32_t count;
        } record = {positions.empty() ? nullptr : positions.data(), int32_t(positions.size())};
        code = Q5_Private(command, &record);
    } else {
        int64_t record[4] = {};
        code = Q5_Private(command, record);
    }
    if (command < 1000 || command > 1999)
        CheckCode(code, Private);
}

void HandlerCall(FuzzedDataProvider& in) {
    if (in.ConsumeBool()) {
        const Q5ErrorHandler handler =
            in.ConsumeIntegralInRange<int>(0, 3) == 0 ? nullptr : &OnError;
        handlers.errorMode = in.ConsumeIntegralInRange<int>(0, 4);
        Trace("error handler %s mode %d\n", handler ? "on" : "off", handlers.errorMode);
        const Q5ErrorHandler previous = Q5_RegisterErrorHandler(handler);
        if (model.errorHandlerKnown)
            Require(previous == model.errorHandler, "another error handler was handed back");
        model.errorHandler = handler;
        model.errorHandlerKnown = true;
    } else {
        const Q5DeviceMessageHandler handler =
            in.ConsumeIntegralInRange<int>(0, 3) == 0 ? nullptr : &OnDeviceMessage;
        handlers.deviceMode = in.ConsumeIntegralInRange<int>(0, 3);
        Trace("device handler %s mode %d\n", handler ? "on" : "off", handlers.deviceMode);
        const Q5DeviceMessageHandler previous = Q5_RegisterDeviceMessageHandler(handler);
        Require(previous == model.deviceHandler, "another device-message handler was handed back");
        model.deviceHandler = handler;
    }
}

// The instrument SDK reports a device message: the instrument in the head went away (and
// may come back), another one did, or something else happened.
void DeviceMessage(FuzzedDataProvider& in) {
    const int inHead = q5sim_instrument_in_head(0);
    const int kind = in.ConsumeIntegralInRange<int>(0, 3);
    Trace("device message %d\n", kind);
    switch (kind) {
    case 0:
        if (inHead >= 0)
            q5sim_instruments_unplug(inHead);
        break;
    case 1:
        if (inHead >= 0)
            q5sim_instruments_set_connected(inHead, 1);
        break;
    case 2: {
        const char* serial = q5sim_instruments_serial_number(in.ConsumeIntegralInRange<int>(0, 1));
        q5sim_instruments_send_device_message(1, serial ? serial : "");
        break;
    }
    default: {
        const int message = in.ConsumeIntegralInRange<int>(-1, 3);
        q5sim_instruments_send_device_message(message, in.ConsumeRandomLengthString(16).c_str());
        break;
    }
    }
}

void InjectFault(FuzzedDataProvider& in) {
    const int count = in.ConsumeIntegralInRange<int>(1, 3);
    const int fault = in.ConsumeIntegralInRange<int>(0, 21);
    Trace("fault %d (count %d)\n", fault, count);
    switch (fault) {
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
        q5sim_firmware_stray_bytes(0, "x#:$!\r", in.ConsumeIntegralInRange<int>(1, 6));
        break;
    case 6: {
        static const char* const Letters[] = {"m", "a",  "k",  "h",  "f",  "s",  "r",  "p", "d",
                                              "u", "i0", "m0", "u8", "u9", "uA", "uB", "k3"};
        const char* letter = Pick(in, Letters, std::size(Letters));
        q5sim_firmware_force_error(0, letter, in.ConsumeIntegralInRange<int>(0, 35));
        break;
    }
    case 7:
    case 8: {
        // A flash write cut short: the n-th write command of the synchronisation to come.
        const int nth = in.ConsumeIntegralInRange<int>(1, 40);
        q5sim_firmware_fail_flash_write(0, nth, in.ConsumeIntegralInRange<int>(1, 35));
        break;
    }
    case 9:
        q5sim_converter_drop_bytes(0, in.ConsumeBool(), count * 3);
        break;
    case 10:
        q5sim_converter_corrupt_bytes(0, in.ConsumeBool(), count);
        break;
    case 11:
        q5sim_converter_unplug(0, in.ConsumeBool());
        break;
    case 12:
        q5sim_converter_one_byte_tail(0, count);
        break;
    case 13:
        q5sim_firmware_late_answer(0, in.ConsumeIntegralInRange<unsigned>(1, 3000));
        break;
    case 14:
        q5sim_firmware_invalid_error_chars(0, count);
        break;
    case 15:
        q5sim_firmware_unplug_at_command(0);
        break;
    case 16: {
        static const char* const Targets[] = {"", "m0", "u", "k", "a0", "i0"};
        q5sim_firmware_target(0, Pick(in, Targets, std::size(Targets)));
        break;
    }
    case 17:
        q5sim_converter_withhold_end(0, count);
        break;
    case 18:
        q5sim_converter_clear_status_bit(0, count);
        break;
    case 19: {
        static const char* const Functions[] = {
            "Q5_Calibrate",     "Q5_TriggerMeasurement", "Q5_TriggerCountedScan", "Q5_GetSpectrum",
            "Q5_SetOption",     "Q5_GetOption",          "Q5_IsConnected",        "Q5_Private",
            "Q5_GetTriStimulus"};
        const char* function = Pick(in, Functions, std::size(Functions));
        q5sim_instruments_fail_next(function, in.ConsumeIntegralInRange<int>(20, 27));
        break;
    }
    case 20: {
        const int instrument = in.ConsumeIntegralInRange<int>(0, 1);
        q5sim_instruments_set_placement_factor(instrument,
                                               in.ConsumeFloatingPointInRange<double>(0.5, 3.0));
        break;
    }
    default:
        q5sim_firmware_clear_faults(0);
        break;
    }
}

// Damage to the table that no host caused, or time passing.
void WorldEvent(FuzzedDataProvider& in) {
    const int event = in.ConsumeIntegralInRange<int>(0, 3);
    Trace("world event %d\n", event);
    switch (event) {
    case 0:
        q5sim_firmware_remove_config_block(0);
        model.erasedByWorld = true;
        break;
    case 1:
        // A whole block still, with a white base that is no use.
        q5sim_firmware_clear_white_base(0);
        model.whites.push_back({});
        model.erasedByWorld = false;
        break;
    case 2:
        q5sim_set_tile_dirt(0, in.ConsumeFloatingPointInRange<double>(0.0, 1.0));
        break;
    default:
        Wait(in.ConsumeFloatingPointInRange<double>(0.0, 120000.0));
        break;
    }
}

void OneCall(FuzzedDataProvider& in) {
    const int kind = in.ConsumeIntegralInRange<int>(0, 15);
    Trace("t=%llu ", (unsigned long long)q5sim_now_us());
    switch (kind) {
    case 0:
    case 1:
    case 2:
    case 3:
        TableCall(in);
        break;
    case 4:
    case 5:
        MeasurementCall(in);
        break;
    case 6:
    case 7:
        OptionCall(in);
        break;
    case 8:
        PrivateCall(in);
        break;
    case 9:
        HandlerCall(in);
        break;
    case 10:
        DeviceMessage(in);
        break;
    case 11:
        WorldEvent(in);
        break;
    case 12:
        RestartAndCheck();
        break;
    default:
        InjectFault(in);
        break;
    }
}

void StartInput() {
    q5fuzz::StartOver();
    // The device-message handler outlives resets: it is the host's until it registers another.
    Q5_RegisterDeviceMessageHandler(nullptr);
    model = Model();
    // The factory block holds the tile's spectrum as its white base.
    std::array<float, 36> tile;
    q5sim_tile_spectrum(tile.data());
    model.whites.push_back(tile);
    handlers = Handlers();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tracing = std::getenv("Q5FUZZ_TRACE") != nullptr;
    q5fuzz::PinInstrumentLibrary(true);
    q5fuzz::UsePrivateStateFolder();
    WhiteOffset();
    StartInput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    // One input in eight lets the library unload the instrument SDK for real at its resets.
    q5fuzz::PinInstrumentLibrary(in.ConsumeIntegralInRange<int>(0, 7) != 0);
    Q5_SetOption("Q5TUseableWithoutQ5", in.ConsumeBool() ? "yes" : "no");
    for (size_t calls = 0; calls < MaximumCalls && in.remaining_bytes() > 0; ++calls) {
        const uint64_t start = q5sim_now_us();
        waitedUs = 0;
        handlers.heard.clear();
        handlers.threw = false;
        try {
            OneCall(in);
        } catch (const HostException&) {
            // The host's own exception left the call it was thrown in, as promised.
            Require(handlers.threw, "an exception of the host's came from nowhere");
        }
        Require(q5sim_now_us() - start - waitedUs <= CallLimitUs, "a call ran past its time-outs");
    }
    // A restart after every input that wrote to the flash (erased, filled the controller's
    // buffer or programmed), or left the table without a block.
    if (q5sim_firmware_commands_received(0, "u1") + q5sim_firmware_commands_received(0, "u2") +
                q5sim_firmware_commands_received(0, "u9") >
            0 ||
        ValidBlock().empty())
        RestartAndCheck();
    // Everything back to the start now: the next input begins from it, and what this one
    // allocated is freed within it.
    StartInput();
    return 0;
}
