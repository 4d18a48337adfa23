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
#include <stdexcept>

namespace Varneth::DeviceDriver::Q5T {

using Generic::Configuration::Property;
using Utilities::Exceptions::ResourceException;
using Utilities::Tools::ClassicStringStream;
using Utilities::Tools::Echo;
using Utilities::Tools::lexical_cast;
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
    if (!IsTrue(value) && !IsFalse(value))
        throw ResourceException("Invalid boolean value '" + Echo(value) + "' for " + key +
                                    " (yes, no, 1 or 0)",
                                Q5_HERE("Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_SetOption"));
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

int32_t q5TableSDK::Q5_SetOption(const std::string& key, const std::string& value) {
    Q5_TRY
    // Values are read before the table is reached: a bad one opens nothing.
    if (const uint16_t id = TranslateTableKeyLong(key)) {
        const Property property(lexical_cast<int32_t>(value));
        Table()->SetProperty(id, property);
    } else if (const uint16_t boolId = TranslateTableKeyBool(key)) {
        const Property property(int32_t{ReadBoolean(key, value) ? 1 : 0});
        Table()->SetProperty(boolId, property);
    } else if (key == "Q5TEnableWhitebaseCorrection") {
        const bool enable = ReadBoolean(key, value);
        SmartPointer<q5Table> table = Table();
        table->ResetCorrecturVectorInQ5SDK();
        if (enable)
            table->SetCorrecturVectorInQ5SDK();
    } else if (key == "Q5TRecognitionAlgorithm") {
        const int32_t mode = lexical_cast<int32_t>(value);
        Table()->SetProperty(Ids::RecognitionAlgorithm, Property(mode));
        return q5Bridge::Instance().Q5_SetOption("Recognition", mode != 0 ? "yes" : "no");
    } else if (key == "Q5TUseableWithoutQ5") {
        SetUseableWithoutQ5(ReadBoolean(key, value));
    } else if (key == "Q5TWriteToSerialLogFile") {
        Table()->GetComManager()->WriteToSerialLogFile(value);
    } else if (key == "Q5TSerialPortLogFile") {
        SerialPortLogSetting() = IsTrue(value) ? "FTDI" : IsFalse(value) ? "" : value;
    } else if (key == "Q5TDeviceType") {
        SelectTable(value);
    } else if (key == "Q5TFlashBlock") {
        SetFlashBlock(value);
    } else if (IsQ5TableBackdoorKey(key)) {
        EnterBackdoor(key, value);
    } else {
        return q5Bridge::Instance().Q5_SetOption(key, value);
    }
    return 0;
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_SetOption")
}

// Part of Q5_SetOption, whose name its failures carry. The number after the prefix is read
// like every number of an option value: a text that is none fails as that read fails.
void q5TableSDK::SelectTable(const std::string& value) {
    const size_t prefixLength = sizeof(DeviceTypePrefix) - 1;
    if (value.compare(0, prefixLength, DeviceTypePrefix) != 0)
        throw ResourceException("Invalid device ID-string",
                                Q5_HERE("Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_SetOption"));
    const int32_t number = lexical_cast<int32_t>(value.substr(prefixLength));
    if (number < 1 || number > 127)
        throw ResourceException("Invalid device ID",
                                Q5_HERE("Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_SetOption"));
    UnInitialize();
    table_ = SmartPointer<q5Table>(new q5Table(nullptr, static_cast<uint16_t>(number - 1)));
    SetDeviceMessageHandler();
}

std::string q5TableSDK::Q5_GetOption(const std::string& key) {
    Q5_TRY
    if (const uint16_t id = TranslateTableKeyLong(key))
        return PropertyToString(Table()->GetProperty(id));
    if (const uint16_t boolId = TranslateTableKeyBool(key))
        return Table()->GetProperty(boolId).AsLong() != 0 ? "yes" : "no";
    if (key == "Q5TConnection")
        return Q5_IsTableConnected() ? "yes" : "no";
    if (key == "Q5TRecognitionAlgorithm")
        return PropertyToString(Table()->GetProperty(Ids::RecognitionAlgorithm));
    if (key == "Q5TDeviceType")
        return DeviceTypePrefix + lexical_cast<std::string>(Table()->GetTableIndex() + 1);
    if (key == "Q5TQ5SerialNumber")
        return Table()->GetQ5SerialNumber();
    if (key == "Q5TFlashBlock")
        return GetFlashBlock();
    if (key == "Q5TFlashRepair")
        return q5Table::GetFlashRepair();
    if (const uint16_t flashId = TranslateFlashKey(key))
        return PropertyToString(Table()->GetFlashProperty(flashId));
    const std::string version = GetOptionVersion(key);
    if (!version.empty())
        return version;
    if (key == "LastError")
        return lastError_.what();
    if (key == "ExtendedErrorInformation")
        return lastError_.ExtendedDescription();
    if (key == "Q5TUseableWithoutQ5")
        return GetUseableWithoutQ5() ? "yes" : "no";
    if (key == "Q5TSerialPortLogFile")
        return SerialPortLogSetting();
    if (key == "Please throw an exception in the q5ax SDK")
        throw std::runtime_error("You wanted a 'throw' in the q5ax SDK, I did it!");
    if (IsQ5TableBackdoorKey(key))
        return EnterBackdoor(key);
    return q5Bridge::Instance().Q5_GetOption(key);
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_GetOption")
}

std::string q5TableSDK::GetOptionVersion(const std::string& key) {
    Q5_TRY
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
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5TableSDK::GetOptionVersion")
}

bool q5TableSDK::IsQ5TableBackdoorKey(const std::string& key) {
    Q5_TRY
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
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5TableSDK::IsQ5TableBackdoorKey")
}

void q5TableSDK::EnterBackdoor(const std::string& key, const std::string& value) {
    Q5_TRY
    const uint16_t id = lexical_cast<uint16_t>(key);
    SmartPointer<q5Table> table = Table();
    // A value keeps its property's type ("1" for the float dirt threshold is 1.0): a property of
    // another type would fail every reader that knows the property's type. Only a value
    // of no type yet takes the type of its form.
    int32_t type = table->GetPropertyType(id);
    if (type == Property::Undefined)
        type = TypeByForm(value);
    table->SetProperty(id, PropertyFromString(value, type));
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5TableSDK::EnterBackdoor")
}

std::string q5TableSDK::EnterBackdoor(const std::string& key) {
    Q5_TRY
    return PropertyToString(Table()->GetProperty(lexical_cast<uint16_t>(key)));
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5TableSDK::EnterBackdoor")
}

} // namespace Varneth::DeviceDriver::Q5T
