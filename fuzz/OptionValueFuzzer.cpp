// Option values and service-mode keys through the exported set and get forms on the
// simulated table: a key made of digits addresses a property by id only when it names one
// the table has, and the value is read whole as the property's own type.
#include "Utilities/Tools/LexicalCast.h"
#include "q5sim.h"
#include "q5table.h"
#include "support/FuzzUsb.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using q5fuzz::Require;
using Varneth::Utilities::Tools::ClassicStringStream;
using Varneth::Utilities::Tools::lexical_cast;

namespace {

// The table's settings kept in memory: setting them never reaches the table itself.
const int SettingIds[] = {5010, 5011, 5012, 5020, 5030, 5040, 5041, 5042, 5043, 5044, 5060};

bool Parses(const std::string& piece, bool decimal, std::string& printed) {
    ClassicStringStream out;
    try {
        if (decimal)
            out << static_cast<double>(lexical_cast<float>(piece));
        else
            out << lexical_cast<int32_t>(piece);
    } catch (const std::invalid_argument&) {
        return false;
    }
    printed = out.str();
    return true;
}

// What the get form shows after a successful set: every setting keeps its type (5041 and
// 5044 are floats, the others longs); false when the value is no such number.
bool Expected(long id, const std::string& value, std::string& shown) {
    return Parses(value, id == 5041 || id == 5044, shown);
}

void OpenTableOnce() {
    static bool open = false;
    if (open)
        return;
    q5sim_reset();
    Require(Q5_SetOption("Q5TUseableWithoutQ5", "yes") == 0, "usable without instrument");
    Require(std::strcmp(Q5_GetOption("Q5TConnection"), "yes") == 0, "table opens");
    open = true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    q5fuzz::KeepInstrumentLibraryLoaded();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    OpenTableOnce();
    FuzzedDataProvider in(data, size);
    const int pick = in.ConsumeIntegralInRange<int>(0, 2);
    std::string key;
    if (pick == 0)
        key = std::to_string(SettingIds[in.ConsumeIntegralInRange<size_t>(
            0, sizeof SettingIds / sizeof SettingIds[0] - 1)]);
    else
        key = in.ConsumeRandomLengthString(12);
    const std::string value = in.ConsumeRemainingBytesAsString();
    // The C interface carries NUL-terminated text.
    const std::string cValue = value.substr(0, value.find('\0'));
    const std::string cKey = key.substr(0, key.find('\0'));

    const int result = Q5_SetOption(cKey.c_str(), cValue.c_str());
    const std::string lastError = Q5_GetOption("LastError");
    Require(result != 0 || lastError == "no error", "success with a stored error");

    // Only the in-memory settings have a model; the rest must merely stay defined.
    bool isSetting = false;
    long id = 0;
    if (!cKey.empty() && cKey.find_first_not_of("0123456789") == std::string::npos &&
        cKey.size() < 9) {
        id = std::stol(cKey);
        for (int s : SettingIds)
            isSetting = isSetting || s == id;
    }
    if (isSetting) {
        std::string shown;
        const bool readable = Expected(id, cValue, shown);
        Require(readable == (result == 0), "a value's form decided its success wrongly");
        if (readable)
            Require(shown == Q5_GetOption(cKey.c_str()), "the stored value reads back otherwise");
        else
            Require(lastError != "no error", "a failed set left no error");
        // The table's settings are the table's: put back what the next input expects.
        Q5_SetOption("Reset", "All");
        q5sim_reset();
        Q5_SetOption("Q5TUseableWithoutQ5", "yes");
    } else {
        Require(Q5_GetOption(cKey.c_str()) != nullptr, "get form returned null");
    }
    return 0;
}
