// SPDX-License-Identifier: MIT
// The option keys of the SDK object: the table's keys, its own state and version, the
// service mode; every other key goes to the instrument SDK unchanged.
#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/LexicalCast.h"
#include "q5Bridge.h"
#include "q5TableExceptions.h"
#include "q5TableHelper.h"
#include "q5TableIds.h"
#include "q5TableSDK.h"
#include "q5TableVersion.h"

#include <atomic>
#include <cstring>
#include <map>
#include <stdexcept>

namespace Varneth::DeviceDriver::Q5T {

using Generic::Configuration::Property;
using Utilities::Exceptions::ResourceException;
using Utilities::Tools::ClassicStringStream;
using Utilities::Tools::Echo;
using Utilities::Tools::lexical_cast;
using Utilities::Tools::lexical_cast_whole;
using Utilities::Tools::SmartPointer;

namespace {

const char DeviceTypePrefix[] = "Q5TOstrelTable";

std::atomic<bool>& UseableWithoutQ5() {
    static std::atomic<bool> flag{false};
    return flag;
}

std::string& SerialPortLogSetting() {
    static std::string setting;
    return setting;
}

bool IsTrue(const std::string& value) {
    return value == "yes" || value == "1";
}

bool IsFalse(const std::string& value) {
    return value == "no" || value == "0";
}

// A boolean option takes exactly these four texts: anything else would switch an option one
// way or the other on a guess.
bool ReadBoolean(const std::string& key, const std::string& value) {
    Q5_OPERATION("Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_SetOption");
    if (!IsTrue(value) && !IsFalse(value))
        throw ResourceException("Invalid boolean value '" + Echo(value) + "' for " + key +
                                    " (yes, no, 1 or 0)",
                                Q5_HERE());
    return IsTrue(value);
}

// The service mode's rule for a value of no type yet: blanks make a list, a "." a float.
int32_t TypeByForm(const std::string& value) {
    const bool list = value.find(' ') != std::string::npos;
    const bool decimal = value.find('.') != std::string::npos;
    if (list)
        return decimal ? Property::FloatVector : Property::LongVector;
    return decimal ? Property::Float : Property::Long;
}

} // namespace

bool GetUseableWithoutQ5() {
    return UseableWithoutQ5();
}

void SetUseableWithoutQ5(bool useable) {
    UseableWithoutQ5() = useable;
}

void q5TableSDK::ResetOptionState() {
    SetUseableWithoutQ5(false);
    SerialPortLogSetting().clear();
}

// How an option's text is read before anything is touched: a bad value opens nothing.
enum class OptionType { Text, Long, Bool };

struct OptionValue {
    const std::string& text;
    int32_t number;
    bool flag;
};

namespace {

// Who answers a key, as the option list names it.
const char* const OwnerTable = "table";
const char* const OwnerLibrary = "library";
const char* const OwnerInstrument = "instrument";

// What the option list says of a key besides its access.
struct KeyListing {
    const char* owner;
    Ids::KeyText text;
    /// A table property the controller only reports: it has a writer, which refuses it.
    bool readOnly = false;
    /// A setting of the library that opening a table reads: set before the table is opened.
    bool readAtOpening = false;
};

// Keys of the instrument SDK that the library passes on unchanged and relies on itself.
struct InstrumentKey {
    const char* key;
    bool settable;
    Ids::KeyText text;
};
const InstrumentKey InstrumentKeys[] = {
    {"DeviceType",
     true,
     {"Ostrel<N>", "which instrument the instrument SDK addresses (the library selects the "
                   "head's)"}},
    {"SerialNumber", false, {Ids::WholeNumber, "the selected instrument's serial number"}},
    {"MeasurementMode",
     true,
     {"SingleReflectance|ScanningReflectance", "how the instrument measures"}},
    {"AvailableMeasurementModes",
     false,
     {"mode names", "the measurement modes the instrument offers"}},
    {"IntegrationTime",
     false,
     {"number of seconds", "time per sample, in s (longer when the instrument sits badly)"}},
    {"NoPersistentCalibrationLog", true, {Ids::YesNo, "the instrument keeps no calibration log"}},
    {"Recognition", true, {"yes|no", "a scan is split into patches where the colour changes"}},
    {"ColorSpaceDescription.Type", true, {"CIELab", "colour space of Q5_GetTriStimulus"}},
    {"Colorimetric.Illumination", true, {"D50", "illuminant of colours"}},
    {"Colorimetric.Observer", true, {"TwoDegree", "observer of colours"}},
    {"1100",
     false,
     {"36 numbers separated by blanks", "the instrument's white reference, 380 to 730 nm"}},
};

// One line of the option list.
std::string ListLine(const std::string& key, bool get, bool set, const KeyListing& listing) {
    std::string access = get && set ? "get set" : get ? "get" : "set";
    if (listing.readAtOpening)
        access += " opening";
    return key + '\t' + listing.owner + '\t' + access + '\t' + listing.text.form + '\t' +
           listing.text.meaning;
}

} // namespace

// A reader of a null: the instrument SDK answers the key; a writer of null: the instrument
// SDK takes it. `id` is the property or configuration-block id an option stands for.
struct q5TableSDK::Option {
    using Reader = std::string (*)(q5TableSDK& sdk, const Option& option);
    using Writer = int32_t (*)(q5TableSDK& sdk, const Option& option, const OptionValue& value);
    std::string key;
    OptionType type;
    Reader get;
    Writer set;
    uint16_t id = 0;
    bool resetsLibrary = false;
};

struct q5TableSDK::OptionRegistry {
    std::map<std::string, Option> options;
    /// Q5TOptionList's answer: the keys in the order they were registered, a line each.
    std::string list;

    void List(const std::string& line) { list += (list.empty() ? "" : "\n") + line; }
};

const q5TableSDK::OptionRegistry& q5TableSDK::Options() {
    using T = OptionType;
    static const OptionRegistry Registry = [] {
        OptionRegistry registry;
        const auto add = [&registry](Option option, const KeyListing& listing) {
            registry.List(ListLine(
                option.key, option.get != nullptr,
                (option.set != nullptr && !listing.readOnly) || option.resetsLibrary, listing));
            registry.options.emplace(option.key, std::move(option));
        };
        // A family of keys, which the rules of Q5_GetOption and Q5_SetOption recognise.
        const auto family = [&registry](const char* key, bool set, const KeyListing& listing) {
            registry.List(ListLine(key, true, set, listing));
        };
        // The table's properties, as Ids::TableProperties names them.
        for (const Ids::TableProperty& property : Ids::TableProperties) {
            if (property.keyType == Ids::KeyType::None)
                continue;
            const bool flag = property.keyType == Ids::KeyType::Bool;
            add({property.key, flag ? T::Bool : T::Long,
                 flag ? Option::Reader([](q5TableSDK& sdk, const Option& o) {
                     return std::string(sdk.Table()->GetProperty(o.id).AsLong() != 0 ? "yes"
                                                                                     : "no");
                 })
                      : Option::Reader([](q5TableSDK& sdk, const Option& o) {
                            return PropertyToString(sdk.Table()->GetProperty(o.id));
                        }),
                 [](q5TableSDK& sdk, const Option& o, const OptionValue& v) {
                     const Property value(o.type == T::Bool ? int32_t{v.flag ? 1 : 0} : v.number);
                     sdk.Table()->SetProperty(o.id, value);
                     return int32_t{0};
                 },
                 property.id},
                {OwnerTable, property.text, property.readOnly});
        }
        // Values of the configuration block.
        for (const Ids::FlashKey& flash : Ids::FlashKeys)
            add({flash.key, T::Text,
                 [](q5TableSDK& sdk, const Option& o) {
                     return PropertyToString(sdk.Table()->GetFlashProperty(o.id));
                 },
                 nullptr, flash.id},
                {OwnerTable, flash.text});
        family("Q5TFlash_<id>", false,
               {OwnerTable,
                {"number, or numbers separated by blanks",
                 "a value of the table's configuration block by its id"}});
        add({"Q5TEnableWhitebaseCorrection", T::Bool, nullptr,
             [](q5TableSDK& sdk, const Option&, const OptionValue& v) {
                 SmartPointer<q5Table> table = sdk.Table();
                 table->ResetCorrecturVectorInQ5SDK();
                 if (v.flag)
                     table->SetCorrecturVectorInQ5SDK();
                 return int32_t{0};
             }},
            {OwnerTable,
             {Ids::YesNo,
              "install (yes) or remove (no) the white-base correction in the instrument"}});
        add({"Q5TRecognitionAlgorithm", T::Long,
             [](q5TableSDK& sdk, const Option& o) {
                 return PropertyToString(sdk.Table()->GetProperty(o.id));
             },
             [](q5TableSDK& sdk, const Option& o, const OptionValue& v) {
                 sdk.Table()->SetProperty(o.id, Property(v.number));
                 return q5Bridge::Instance().Q5_SetOption("Recognition",
                                                          v.number != 0 ? "yes" : "no");
             },
             Ids::RecognitionAlgorithm},
            {OwnerTable,
             {"0, 1 or 2",
              "how scans find patches; 0 turns the instrument's recognition off (default 2)"}});
        add({"Q5TScanSamplePositions", T::Text,
             [](q5TableSDK& sdk, const Option&) { return sdk.Table()->GetScanSamplePositions(); },
             nullptr},
            {OwnerTable,
             {"numbers separated by blanks",
              "where each sample of the last scan was taken, table units from its start by the "
              "ramp (the braking runs on past the stop); with recognition 0 the samples are "
              "these"}});
        add({"Q5TDeviceType", T::Text,
             [](q5TableSDK& sdk, const Option&) {
                 return DeviceTypePrefix +
                        lexical_cast<std::string>(sdk.Table()->GetTableIndex() + 1);
             },
             [](q5TableSDK& sdk, const Option&, const OptionValue& v) {
                 sdk.SelectTable(v.text);
                 return int32_t{0};
             }},
            {OwnerTable,
             {"Q5TOstrelTable<N>, N from 1 to 127",
              "which table the library opens (q5t devices lists them)"}});
        add({"Q5TConnection", T::Text,
             [](q5TableSDK& sdk, const Option&) {
                 return std::string(sdk.Q5_IsTableConnected() ? "yes" : "no");
             },
             nullptr},
            {OwnerTable, {"yes|no", "whether the table is connected"}});
        add({"Q5TQ5SerialNumber", T::Text,
             [](q5TableSDK& sdk, const Option&) { return sdk.Table()->GetQ5SerialNumber(); },
             nullptr},
            {OwnerTable, {"text", "serial number of the instrument found in the head"}});
        add({"Q5TFlashBlock", T::Text,
             [](q5TableSDK& sdk, const Option&) { return sdk.GetFlashBlock(); },
             [](q5TableSDK& sdk, const Option&, const OptionValue& v) {
                 sdk.SetFlashBlock(v.text);
                 return int32_t{0};
             }},
            {OwnerTable,
             {"two hex digits a byte",
              "the table's whole configuration block; setting one writes it into the table"}});
        add({"Q5TFlashRepair", T::Text,
             [](q5TableSDK&, const Option&) { return q5Table::GetFlashRepair(); }, nullptr},
            {OwnerTable,
             {"text", "what the last opening that found the table's configuration block "
                      "missing or damaged did about it; empty when none did"}});
        family("<id>", true,
               {OwnerTable,
                {"number, or numbers separated by blanks",
                 "service mode: the table's property with that id, 5000 to 5999 (5030 is the "
                 "unit)"}});
        add({"Q5TUseableWithoutQ5", T::Bool,
             [](q5TableSDK&, const Option&) {
                 return std::string(GetUseableWithoutQ5() ? "yes" : "no");
             },
             [](q5TableSDK&, const Option&, const OptionValue& v) {
                 SetUseableWithoutQ5(v.flag);
                 return int32_t{0};
             }},
            {OwnerLibrary,
             {Ids::YesNo, "open the table without looking for an instrument in its head"},
             false,
             true});
        add({"Q5TSerialPortLogFile", T::Text,
             [](q5TableSDK&, const Option&) { return SerialPortLogSetting(); },
             [](q5TableSDK&, const Option&, const OptionValue& v) {
                 SerialPortLogSetting() = IsTrue(v.text) ? "FTDI" : IsFalse(v.text) ? "" : v.text;
                 return int32_t{0};
             }},
            {OwnerLibrary,
             {"yes|no or a name", "the serial-port log setting (stored only; no log is written)"},
             false,
             true});
        add({"Q5TWriteToSerialLogFile", T::Text, nullptr,
             [](q5TableSDK& sdk, const Option&, const OptionValue& v) {
                 sdk.Table()->GetComManager()->WriteToSerialLogFile(v.text);
                 return int32_t{0};
             }},
            {OwnerLibrary, {"text", "a line for the serial log (no log is written)"}});
        const std::pair<const char*, Ids::KeyText> versions[] = {
            {"Q5TVersion", {"text", "the library's version"}},
            {"Q5TMajorVersion", {Ids::WholeNumber, "the library's major version"}},
            {"Q5TMinorVersion", {Ids::WholeNumber, "the library's minor version"}},
            {"Q5TRevisionVersion", {Ids::WholeNumber, "the library's revision"}},
            {"Q5TBuildVersion", {Ids::WholeNumber, "the library's build number"}}};
        for (const auto& [version, text] : versions)
            add({version, T::Text,
                 [](q5TableSDK& sdk, const Option& o) { return sdk.GetOptionVersion(o.key); },
                 nullptr},
                {OwnerLibrary, text});
        add({"LastError", T::Text,
             [](q5TableSDK& sdk, const Option&) { return std::string(sdk.lastError_.what()); },
             nullptr},
            {OwnerLibrary, {"text", "the message of the previous call's failure"}});
        add({"ExtendedErrorInformation", T::Text,
             [](q5TableSDK& sdk, const Option&) { return sdk.lastError_.ExtendedDescription(); },
             nullptr},
            {OwnerLibrary, {"text", "the previous failure's message, class and trace"}});
        add({"Q5TOptionList", T::Text, [](q5TableSDK&, const Option&) { return OptionList(); },
             nullptr},
            {OwnerLibrary,
             {"lines of five fields separated by tabs: key, owner, access, form, meaning",
              "every key the library answers or passes on and relies on, one a line"}});
        // Handled by the exports, which alone can drop the whole state; any other value of
        // "Reset" is the instrument SDK's.
        add({"Reset", T::Text, nullptr, nullptr, 0, true},
            {OwnerLibrary, {"All (or Q5TAll)", "close the table and unload the instrument SDK"}});
        add({"Please throw an exception in the q5ax SDK", T::Text,
             [](q5TableSDK&, const Option&) -> std::string {
                 throw std::runtime_error("You wanted a 'throw' in the q5ax SDK, I did it!");
             },
             nullptr},
            {OwnerLibrary, {"-", "fails on purpose, to try a host's error handling"}});
        for (const InstrumentKey& instrument : InstrumentKeys)
            registry.List(ListLine(instrument.key, true, instrument.settable,
                                   {OwnerInstrument, instrument.text}));
        return registry;
    }();
    return Registry;
}

const q5TableSDK::Option* q5TableSDK::FindOption(const std::string& key) {
    const std::map<std::string, Option>& options = Options().options;
    const auto found = options.find(key);
    return found == options.end() ? nullptr : &found->second;
}

const std::string& q5TableSDK::OptionList() {
    return Options().list;
}

bool q5TableSDK::ResetsLibrary(const char* key, const char* value) {
    const Option* option = FindOption(key);
    return option && option->resetsLibrary &&
           (std::strcmp(value, "Q5TAll") == 0 || std::strcmp(value, "All") == 0);
}

int32_t q5TableSDK::Q5_SetOption(const std::string& key, const std::string& value) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_SetOption")
    if (const Option* option = FindOption(key); option && option->set) {
        // Values are read before the table is reached: a bad one opens nothing.
        const OptionValue read{
            value, option->type == OptionType::Long ? lexical_cast_whole<int32_t>(value) : 0,
            option->type == OptionType::Bool && ReadBoolean(key, value)};
        return option->set(*this, *option, read);
    }
    if (IsQ5TableBackdoorKey(key)) {
        EnterBackdoor(key, value);
        return 0;
    }
    return q5Bridge::Instance().Q5_SetOption(key, value);
    Q5_CATCH()
}

// Part of Q5_SetOption, whose name its failures carry. The number after the prefix is read
// like every number of an option value: a text that is none fails as that read fails.
void q5TableSDK::SelectTable(const std::string& value) {
    Q5_OPERATION("Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_SetOption");
    const size_t prefixLength = sizeof(DeviceTypePrefix) - 1;
    if (value.compare(0, prefixLength, DeviceTypePrefix) != 0)
        throw ResourceException("Invalid device ID-string", Q5_HERE());
    const int32_t number = lexical_cast_whole<int32_t>(value.substr(prefixLength));
    if (number < 1 || number > 127)
        throw ResourceException("Invalid device ID", Q5_HERE());
    UnInitialize();
    table_ = SmartPointer<q5Table>(new q5Table(nullptr, static_cast<uint16_t>(number - 1)));
    SetDeviceMessageHandler();
}

std::string q5TableSDK::Q5_GetOption(const std::string& key) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_GetOption")
    if (const Option* option = FindOption(key); option && option->get)
        return option->get(*this, *option);
    // "Q5TFlash_<id>": any value of the configuration block.
    if (const uint16_t flashId = TranslateFlashKey(key))
        return PropertyToString(Table()->GetFlashProperty(flashId));
    if (IsQ5TableBackdoorKey(key))
        return EnterBackdoor(key);
    return q5Bridge::Instance().Q5_GetOption(key);
    Q5_CATCH()
}

std::string q5TableSDK::GetOptionVersion(const std::string& key) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::GetOptionVersion")
    if (key == "Q5TVersion") {
        ClassicStringStream text;
        text << "Version " << MajorVersion << '.' << MinorVersion << '.' << RevisionVersion
             << "  Build " << BuildVersion << "  ";
        return text.str();
    }
    if (key == "Q5TMajorVersion")
        return lexical_cast<std::string>(MajorVersion);
    if (key == "Q5TMinorVersion")
        return lexical_cast<std::string>(MinorVersion);
    if (key == "Q5TRevisionVersion")
        return lexical_cast<std::string>(RevisionVersion);
    if (key == "Q5TBuildVersion")
        return lexical_cast<std::string>(BuildVersion);
    return std::string();
    Q5_CATCH()
}

bool q5TableSDK::IsQ5TableBackdoorKey(const std::string& key) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::IsQ5TableBackdoorKey")
    if (key.empty() || key.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // Leading zeros are digits too; more than four significant digits cannot be in range.
    const size_t significant = key.find_first_not_of('0');
    if (significant == std::string::npos || key.size() - significant > 4)
        return false;
    const int id = std::stoi(key.substr(significant));
    if (id < Ids::FirstPropertyKey || id > Ids::LastPropertyKey)
        return false;
    return Table()->HasProperty(static_cast<uint16_t>(id));
    Q5_CATCH()
}

void q5TableSDK::EnterBackdoor(const std::string& key, const std::string& value) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::EnterBackdoor")
    const uint16_t id = lexical_cast<uint16_t>(key);
    SmartPointer<q5Table> table = Table();
    // A value keeps its property's type ("1" for the float dirt threshold is 1.0): a property of
    // another type would fail every reader that knows the property's type. Only a value
    // of no type yet takes the type of its form.
    int32_t type = table->GetPropertyType(id);
    if (type == Property::Undefined)
        type = TypeByForm(value);
    table->SetProperty(id, PropertyFromString(value, type));
    Q5_CATCH()
}

std::string q5TableSDK::EnterBackdoor(const std::string& key) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::EnterBackdoor")
    return PropertyToString(Table()->GetProperty(lexical_cast<uint16_t>(key)));
    Q5_CATCH()
}

} // namespace Varneth::DeviceDriver::Q5T
