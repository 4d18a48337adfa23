// SPDX-License-Identifier: MIT
#include "q5TableHelper.h"

#include "Utilities/Exceptions/Exceptions.h"
#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/LexicalCast.h"
#include "q5TableIds.h"

#include <cstdlib>
#include <type_traits>

namespace Varneth::DeviceDriver::Q5T {

using Generic::Configuration::Property;

namespace {

const char TablePrefix[] = "Q5T";
const char FlashPrefix[] = "Q5TFlash_";

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The property of an option key of that type; 0 for none.
uint16_t TableKeyId(const std::string& key, Ids::KeyType type) {
    if (!StartsWith(key, TablePrefix))
        return 0;
    for (const Ids::TableProperty& entry : Ids::TableProperties)
        if (entry.keyType == type && key == entry.key)
            return entry.id;
    return 0;
}

template <class T>
void PrintList(Utilities::Tools::ClassicStringStream& out, const std::vector<T>& values) {
    for (const T& value : values)
        out << static_cast<std::conditional_t<std::is_same_v<T, float>, double, T>>(value) << ' ';
}

// The pieces of a list value, each read as a T; a text without any piece is read whole, so
// that it fails as an empty number does.
template <class T>
std::vector<T> ListFromString(const std::string& text) {
    Utilities::Tools::ClassicStringStream pieces(text);
    std::vector<T> values;
    std::string piece;
    while (pieces >> piece)
        values.push_back(Utilities::Tools::lexical_cast_whole<T>(piece));
    if (values.empty())
        values.push_back(Utilities::Tools::lexical_cast_whole<T>(text));
    return values;
}

} // namespace

uint16_t TranslateTableKeyLong(const std::string& key) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::TranslateTableKeyLong")
    return TableKeyId(key, Ids::KeyType::Long);
    Q5_CATCH()
}

uint16_t TranslateTableKeyBool(const std::string& key) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::TranslateTableKeyBool")
    return TableKeyId(key, Ids::KeyType::Bool);
    Q5_CATCH()
}

uint16_t TranslateFlashKey(const std::string& key) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::TranslateFlashKey")
    if (!StartsWith(key, TablePrefix))
        return 0;
    for (const Ids::FlashKey& entry : Ids::FlashKeys)
        if (key == entry.key)
            return entry.id;
    if (!StartsWith(key, FlashPrefix))
        return 0;
    // The number is read as an unsigned decimal the way a "%u" conversion reads it (strtoul
    // rules: leading blanks and a sign allowed); only its low 16 bits name the id.
    const char* digits = key.c_str() + std::char_traits<char>::length(FlashPrefix);
    char* end = nullptr;
    const unsigned long number = std::strtoul(digits, &end, 10);
    if (end == digits)
        return 0;
    return static_cast<uint16_t>(static_cast<unsigned int>(number) & 0xFFFFu);
    Q5_CATCH()
}

std::string PropertyToString(const Property& property) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::PropertyToString")
    Utilities::Tools::ClassicStringStream out;
    switch (property.GetType()) {
    case Property::Long:
        out << property.AsLong();
        break;
    case Property::LongVector:
        PrintList(out, property.AsLongVector());
        break;
    case Property::Float:
        out << static_cast<double>(property.AsFloat());
        break;
    case Property::FloatVector:
        PrintList(out, property.AsFloatVector());
        break;
    default:
        break;
    }
    return out.str();
    Q5_CATCH()
}

Property PropertyFromString(const std::string& text, int32_t type) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::PropertyFromString")
    using Utilities::Tools::lexical_cast_whole;
    switch (type) {
    case Property::Long:
        return Property(lexical_cast_whole<int32_t>(text));
    case Property::LongVector:
        return Property(ListFromString<int32_t>(text));
    case Property::Float:
        return Property(lexical_cast_whole<float>(text));
    case Property::FloatVector:
        return Property(ListFromString<float>(text));
    default:
        throw Utilities::Exceptions::ResourceException("Invalid property type", Q5_HERE());
    }
    Q5_CATCH()
}

} // namespace Varneth::DeviceDriver::Q5T
