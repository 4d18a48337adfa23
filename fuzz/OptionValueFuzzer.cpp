// SPDX-License-Identifier: MIT
// Option keys and values through the exported set and get forms on the simulated table: any
// key (every one the library names, service-mode ids with leading zeros, texts of any length)
// with any value. The model below writes the value rules out from the host's side, with its
// own reading of numbers, and never with the library's conversion:
// - a number is the whole text, blanks around it allowed: an optional sign, decimal digits,
//   for a float also a point and an exponent; a long within 32 bits, a float finite;
// - a boolean is exactly "yes", "no", "1" or "0"; anything else is refused with 10;
// - a service-mode value keeps its property's type;
// - a failure quotes the host's text, cut after 64 bytes with "…"; no error text grows with
//   the host's text.
#include "q5sim.h"
#include "q5table.h"
#include "support/FuzzUsb.h"
#include "support/FuzzWorld.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using q5fuzz::Require;

namespace {

// --- the model's reading of a value -------------------------------------------------------

enum class Type { Long, Float, Boolean };

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The text between the blanks around it.
std::string Trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// A long: [+-] digits, within 32 bits. Shown in its shortest decimal form.
bool ReadLong(const std::string& value, std::string& shown) {
    const std::string text = Trimmed(value);
    size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        at = 1;
    if (at == text.size())
        return false;
    int64_t magnitude = 0;
    for (; at < text.size(); ++at) {
        if (!IsDigit(text[at]))
            return false;
        magnitude = magnitude * 10 + (text[at] - '0');
        if (magnitude > int64_t(INT32_MAX) + 1)
            return false;
    }
    if (!negative && magnitude > INT32_MAX)
        return false;
    shown = std::to_string(negative ? -magnitude : magnitude);
    return true;
}

// A float: [+-] (digits [. digits] | . digits) [(e|E) [+-] digits], finite once rounded to a
// float (a value too small for one is zero or subnormal, not an error). Shown as "%g" shows
// the float, the way every number of the get form is written.
bool ReadFloat(const std::string& value, std::string& shown) {
    const std::string text = Trimmed(value);
    size_t at = 0;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
    size_t digits = 0;
    while (at < text.size() && IsDigit(text[at]))
        ++at, ++digits;
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && IsDigit(text[at]))
            ++at, ++digits;
    }
    if (digits == 0)
        return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '-' || text[at] == '+'))
            ++at;
        size_t exponentDigits = 0;
        while (at < text.size() && IsDigit(text[at]))
            ++at, ++exponentDigits;
        if (exponentDigits == 0)
            return false;
    }
    if (at != text.size())
        return false;
    // The form is checked above; only the rounding to the nearest float is left to the C
    // library.
    const float number = std::strtof(text.c_str(), nullptr);
    if (!std::isfinite(number))
        return false;
    char printed[64];
    std::snprintf(printed, sizeof printed, "%g", static_cast<double>(number));
    shown = printed;
    return true;
}

bool ReadBoolean(const std::string& value, std::string& shown) {
    if (value == "yes" || value == "1")
        shown = "yes";
    else if (value == "no" || value == "0")
        shown = "no";
    else
        return false;
    return true;
}

bool Read(Type type, const std::string& value, std::string& shown) {
    switch (type) {
    case Type::Long:
        return ReadLong(value, shown);
    case Type::Float:
        return ReadFloat(value, shown);
    default:
        return ReadBoolean(value, shown);
    }
}

// How a message quotes the host's text: whole up to 64 bytes, else its first 64 bytes (less
// a UTF-8 sequence that would be split) and an ellipsis.
std::string Quoted(const std::string& text) {
    if (text.size() <= 64)
        return text;
    size_t cut = 64;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut) + "\xE2\x80\xA6";
}

// --- the keys -------------------------------------------------------------------------------

struct Key {
    const char* name;
    Type type;
    // Set and read back without reaching the table or the instrument SDK: a value that reads
    // as its type is taken, and the get form then shows it.
    bool inMemory;
};

// The table's settings kept in memory, by service-mode id (5041 and 5044 are floats).
const int SettingIds[] = {5010, 5011, 5012, 5020, 5030, 5040, 5041, 5042, 5043, 5044, 5060};

const Key TypedKeys[] = {
    {"Q5TMoveSpeed", Type::Long, true},
    {"Q5TScanSpeed", Type::Long, true},
    {"Q5TScanDelay", Type::Long, true},
    {"Q5TIsVisorCoordinate", Type::Boolean, true},
    {"Q5TUseableWithoutQ5", Type::Boolean, true},
    {"Q5THoldPosition", Type::Boolean, false},
    {"Q5TEnableElectrostaticFoil", Type::Boolean, false},
    {"Q5TEnableElectrostaticFoilButton", Type::Boolean, false},
    {"Q5TEnableWhitebaseCorrection", Type::Boolean, false},
    {"Q5TRecognitionAlgorithm", Type::Long, false},
    {"Q5TFirmwareVersion", Type::Long, false},
    {"Q5TSerialNumber", Type::Long, false},
    {"Q5TMetricAbsHomeMovements", Type::Long, false},
    {"Q5TMetricAbsMovements", Type::Long, false},
    {"Q5TMetricAbsDistance", Type::Long, false},
    {"Q5TMetricResets", Type::Long, false},
    {"Q5TMetricRelHomeMovements", Type::Long, false},
    {"Q5TMetricRelMovements", Type::Long, false},
    {"Q5TMetricRelDistance", Type::Long, false},
};

// Keys without a value rule of their own here: they must merely behave.
const char* const OtherKeys[] = {"Q5TDeviceType",
                                 "Q5TConnection",
                                 "Q5TQ5SerialNumber",
                                 "Q5TLastWhiteBaseTransferTime",
                                 "Q5TMaxSpeed",
                                 "Q5TFlash_1013",
                                 "Q5TFlash_3001",
                                 "Q5TWriteToSerialLogFile",
                                 "Q5TSerialPortLogFile",
                                 "Q5TVersion",
                                 "Q5TMajorVersion",
                                 "Q5TMinorVersion",
                                 "Q5TRevisionVersion",
                                 "Q5TBuildVersion",
                                 "Q5TFlashBlock",
                                 "Q5TFlashRepair",
                                 "LastError",
                                 "ExtendedErrorInformation",
                                 "Please throw an exception in the q5ax SDK",
                                 "Reset",
                                 "MeasurementMode",
                                 "Recognition",
                                 "5201",
                                 "5999"};

// The rule for `key`, if it has one: a named key, or a service-mode id of an in-memory
// setting written with any number of leading zeros.
const Key* RuleOf(const std::string& key, Key& service) {
    for (const Key& k : TypedKeys)
        if (key == k.name)
            return &k;
    if (key.empty() || key.find_first_not_of("0123456789") != std::string::npos)
        return nullptr;
    const size_t significant = key.find_first_not_of('0');
    if (significant == std::string::npos || key.size() - significant > 4)
        return nullptr;
    const int id = std::atoi(key.c_str() + significant);
    for (int s : SettingIds)
        if (s == id) {
            service = {nullptr, id == 5041 || id == 5044 ? Type::Float : Type::Long, true};
            return &service;
        }
    return nullptr;
}

std::string LastError() {
    return Q5_GetOption("LastError");
}

// No error text holds more than a few quotes of the host's text.
void CheckErrorTextsBounded() {
    Require(LastError().size() <= 1024, "the last error grew with the host's text");
    Require(std::strlen(Q5_GetOption("ExtendedErrorInformation")) <= 8192,
            "the extended error information grew with the host's text");
}

bool open = false;

void OpenTable() {
    if (open)
        return;
    Require(Q5_SetOption("Q5TUseableWithoutQ5", "yes") == 0, "usable without instrument");
    Require(std::strcmp(Q5_GetOption("Q5TConnection"), "yes") == 0, "table opens");
    open = true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    q5fuzz::PinInstrumentLibrary(true);
    q5fuzz::UsePrivateStateFolder();
    q5fuzz::StartOver();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    OpenTable();
    FuzzedDataProvider in(data, size);
    std::string key;
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        key = TypedKeys[in.ConsumeIntegralInRange<size_t>(0, std::size(TypedKeys) - 1)].name;
        break;
    case 1:
        key = std::string(in.ConsumeIntegralInRange<size_t>(0, 12), '0') +
              std::to_string(
                  SettingIds[in.ConsumeIntegralInRange<size_t>(0, std::size(SettingIds) - 1)]);
        break;
    case 2:
        key = OtherKeys[in.ConsumeIntegralInRange<size_t>(0, std::size(OtherKeys) - 1)];
        break;
    default:
        // Any text, as long as the input allows (the dictionary brings the named keys in).
        key = in.ConsumeRandomLengthString(in.remaining_bytes());
        break;
    }
    const std::string value = in.ConsumeRemainingBytesAsString();
    // The C interface carries NUL-terminated text.
    const std::string cKey = key.substr(0, key.find('\0'));
    const std::string cValue = value.substr(0, value.find('\0'));

    const int result = Q5_SetOption(cKey.c_str(), cValue.c_str());
    const std::string lastError = LastError();
    Require((result == 0) == (lastError == "no error"), "the code and the last error disagree");
    CheckErrorTextsBounded();

    Key service;
    const Key* rule = RuleOf(cKey, service);
    const bool reset = cKey == "Reset" && (cValue == "All" || cValue == "Q5TAll");
    if (rule && !reset && !cKey.empty()) {
        std::string shown;
        const bool readable = Read(rule->type, cValue, shown);
        if (!readable && !cValue.empty()) {
            // Refused before the table is reached, naming what the host gave.
            Require(result == (rule->type == Type::Boolean ? 10 : 9),
                    "a value that is not of its key's type was not refused with its code");
            Require(lastError.find("'" + Quoted(cValue) + "'") != std::string::npos,
                    "a refused value is not quoted in the last error");
        } else if (readable && rule->inMemory) {
            Require(result == 0, "a value of its key's type was refused");
            Require(shown == Q5_GetOption(cKey.c_str()), "the value set reads back otherwise");
        }
    }
    const char* answer = Q5_GetOption(cKey.c_str());
    Require(answer != nullptr, "the get form returned null");
    // The text lives until the next call.
    const std::string answerText = answer;
    if (LastError() != "no error" && cKey != "LastError" && cKey != "ExtendedErrorInformation")
        Require(answerText.empty(), "a failed get form returned text");
    CheckErrorTextsBounded();

    // A key outside the in-memory settings may have changed the table, the instrument SDK or
    // the library (a reset, another table): the next input starts from the beginning.
    if (!rule || !rule->inMemory || reset) {
        q5fuzz::StartOver();
        open = false;
    }
    return 0;
}
