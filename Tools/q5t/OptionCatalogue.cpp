// SPDX-License-Identifier: MIT
#include "OptionCatalogue.h"

#include <algorithm>
#include <cctype>

namespace Varneth::Tools::q5t {

namespace {

using Access = OptionCatalogue::Access;

const char* const Table = "table";
const char* const Library = "library";
const char* const Instrument = "instrument";

const char* const YesNo = "yes|no (or 1|0)";
const char* const ReadOnlyNumber = "whole number";

std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Edit distance between two short texts (insertions, deletions, substitutions, swaps of
// neighbours), stopping early past `limit`.
std::size_t Distance(const std::string& a, const std::string& b, std::size_t limit) {
    if (a.size() > b.size() + limit || b.size() > a.size() + limit) {
        return limit + 1;
    }
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

bool IsPattern(const std::string& key) {
    return key.find('<') != std::string::npos;
}

// Whether `key` is one of the keys a pattern stands for: "Q5TFlash_<id>" takes digits
// after its prefix; "<id>" is a property id of the service mode, 5000 to 5999.
bool MatchesPattern(const std::string& pattern, const std::string& key) {
    const std::string prefix = pattern.substr(0, pattern.find('<'));
    if (key.compare(0, prefix.size(), prefix) != 0 || key.size() == prefix.size()) {
        return false;
    }
    const std::string digits = key.substr(prefix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    if (!prefix.empty()) {
        return true;
    }
    return digits.size() == 4 && digits >= "5000" && digits <= "5999";
}

} // namespace

const std::vector<OptionCatalogue::Key>& OptionCatalogue::Keys() {
    static const std::vector<Key> keys = {
        {"Q5TMoveSpeed", Table, Access::GetSet, "whole number, 1 to Q5TMaxSpeed",
         "speed of moves and of the move to a scan's start (default 300)"},
        {"Q5TScanSpeed", Table, Access::GetSet, "whole number, 1 to Q5TMaxSpeed",
         "speed of the head while it scans (default 160)"},
        {"Q5TScanDelay", Table, Access::GetSet, "whole number of ms",
         "pause before a scan's move starts, in ms (default 200 ms)"},
        {"Q5THoldPosition", Table, Access::GetSet, YesNo, "the motors hold the head"},
        {"Q5TIsVisorCoordinate", Table, Access::GetSet, YesNo,
         "positions are visor coordinates (default no)"},
        {"Q5TEnableElectrostaticFoil", Table, Access::GetSet, YesNo,
         "the electrostatic foil holds the sheet"},
        {"Q5TEnableElectrostaticFoilButton", Table, Access::GetSet, YesNo,
         "the table's foil button works"},
        {"Q5TFirmwareVersion", Table, Access::Get, ReadOnlyNumber, "the controller's firmware"},
        {"Q5TSerialNumber", Table, Access::Get, ReadOnlyNumber,
         "the serial number of the table's USB converter"},
        {"Q5TMetricAbsHomeMovements", Table, Access::Get, ReadOnlyNumber, "homings, ever"},
        {"Q5TMetricAbsMovements", Table, Access::Get, ReadOnlyNumber, "moves, ever"},
        {"Q5TMetricAbsDistance", Table, Access::Get, "whole number of table units (0.1 mm)",
         "distance travelled, ever"},
        {"Q5TMetricResets", Table, Access::Get, ReadOnlyNumber, "controller resets"},
        {"Q5TMetricRelHomeMovements", Table, Access::Get, ReadOnlyNumber,
         "homings since the last reset"},
        {"Q5TMetricRelMovements", Table, Access::Get, ReadOnlyNumber, "moves since the last reset"},
        {"Q5TMetricRelDistance", Table, Access::Get, "whole number of table units (0.1 mm)",
         "distance travelled since the last reset"},
        {"Q5TMaxSpeed", Table, Access::Get, ReadOnlyNumber,
         "the table's highest speed (configuration block)"},
        {"Q5TLastWhiteBaseTransferTime", Table, Access::Get,
         "whole number of seconds since 1970-01-01 00:00 UTC",
         "when the white base was last stored in the table"},
        {"Q5TFlash_<id>", Table, Access::Get, "number, or numbers separated by blanks",
         "a value of the table's configuration block by its id"},
        {"Q5TEnableWhitebaseCorrection", Table, Access::Set, YesNo,
         "install (yes) or remove (no) the white-base correction in the instrument"},
        {"Q5TRecognitionAlgorithm", Table, Access::GetSet, "0, 1 or 2",
         "how scans find patches; 0 turns the instrument's recognition off (default 2)"},
        {"Q5TDeviceType", Table, Access::GetSet, "Q5TOstrelTable<N>, N from 1 to 127",
         "which table the library opens (q5t devices lists them)"},
        {"Q5TConnection", Table, Access::Get, "yes|no", "whether the table is connected"},
        {"Q5TQ5SerialNumber", Table, Access::Get, "text",
         "serial number of the instrument found in the head"},
        {"<id>", Table, Access::GetSet, "number, or numbers separated by blanks",
         "service mode: the table's property with that id, 5000 to 5999 (5030 is the unit)"},
        {"Q5TUseableWithoutQ5", Library, Access::GetSet, YesNo,
         "open the table without looking for an instrument in its head", true},
        {"Q5TSerialPortLogFile", Library, Access::GetSet, "yes|no or a name",
         "the serial-port log setting (stored only; no log is written)", true},
        {"Q5TWriteToSerialLogFile", Library, Access::Set, "text",
         "a line for the serial log (no log is written)"},
        {"Q5TVersion", Library, Access::Get, "text", "the library's version"},
        {"Q5TMajorVersion", Library, Access::Get, ReadOnlyNumber, "the library's major version"},
        {"Q5TMinorVersion", Library, Access::Get, ReadOnlyNumber, "the library's minor version"},
        {"Q5TRevisionVersion", Library, Access::Get, ReadOnlyNumber, "the library's revision"},
        {"Q5TBuildVersion", Library, Access::Get, ReadOnlyNumber, "the library's build number"},
        {"LastError", Library, Access::Get, "text", "the message of the previous call's failure"},
        {"ExtendedErrorInformation", Library, Access::Get, "text",
         "the previous failure's message, class and trace"},
        {"Reset", Library, Access::Set, "All (or Q5TAll)",
         "close the table and unload the instrument SDK"},
        {"Please throw an exception in the q5ax SDK", Library, Access::Get, "-",
         "fails on purpose, to try a host's error handling"},
        {"DeviceType", Instrument, Access::GetSet, "Ostrel<N>",
         "which instrument the instrument SDK addresses (the library selects the head's)"},
        {"SerialNumber", Instrument, Access::Get, ReadOnlyNumber,
         "the selected instrument's serial number"},
        {"MeasurementMode", Instrument, Access::GetSet, "SingleReflectance|ScanningReflectance",
         "how the instrument measures"},
        {"AvailableMeasurementModes", Instrument, Access::Get, "mode names",
         "the measurement modes the instrument offers"},
        {"IntegrationTime", Instrument, Access::Get, "number of seconds",
         "time per sample, in s (longer when the instrument sits badly)"},
        {"NoPersistentCalibrationLog", Instrument, Access::GetSet, YesNo,
         "the instrument keeps no calibration log"},
        {"Recognition", Instrument, Access::GetSet, "yes|no",
         "a scan is split into patches where the colour changes"},
        {"ColorSpaceDescription.Type", Instrument, Access::GetSet, "CIELab",
         "colour space of Q5_GetTriStimulus"},
        {"Colorimetric.Illumination", Instrument, Access::GetSet, "D50", "illuminant of colours"},
        {"Colorimetric.Observer", Instrument, Access::GetSet, "TwoDegree", "observer of colours"},
        {"1100", Instrument, Access::Get, "36 numbers separated by blanks",
         "the instrument's white reference, 380 to 730 nm"},
    };
    return keys;
}

const OptionCatalogue::Key* OptionCatalogue::Find(const std::string& key) {
    for (const Key& entry : Keys()) {
        if (IsPattern(entry.key) ? MatchesPattern(entry.key, key) : entry.key == key) {
            return &entry;
        }
    }
    return nullptr;
}

std::string OptionCatalogue::Suggest(const std::string& key) {
    if (key.empty() || Find(key) != nullptr) {
        return "";
    }
    // A letter or two off for a long key, one for a short one, whatever the case.
    const std::string lower = Lower(key);
    const std::size_t limit = key.size() >= 8 ? 2 : 1;
    std::string best;
    std::size_t bestDistance = limit + 1;
    for (const Key& entry : Keys()) {
        if (IsPattern(entry.key)) {
            continue;
        }
        const std::size_t distance = Distance(lower, Lower(entry.key), limit);
        if (distance < bestDistance) {
            best = entry.key;
            bestDistance = distance;
        }
    }
    return best;
}

const char* OptionCatalogue::AccessText(Access access) {
    switch (access) {
    case Access::Get:
        return "get";
    case Access::Set:
        return "set";
    case Access::GetSet:
        break;
    }
    return "get, set";
}

} // namespace Varneth::Tools::q5t
