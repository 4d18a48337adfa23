// SPDX-License-Identifier: MIT
#pragma once
#include "DeviceDriver/Generic/Configuration/Property.h"

#include <cstdint>
#include <string>

namespace Varneth::DeviceDriver::Q5T {

/// Option key to property id; 0 when the key is not of that kind. Exact, case-sensitive.
uint16_t TranslateTableKeyLong(const std::string& key);
uint16_t TranslateTableKeyBool(const std::string& key);
uint16_t TranslateFlashKey(const std::string& key);
/// The text form of a property: decimal longs, general-format floats, list elements each
/// followed by a blank, "" for an undefined property.
std::string PropertyToString(const Generic::Configuration::Property& property);
/// A host's text read as a value of the given type (Property::Type): a long or a float is the
/// whole text (lexical_cast_whole, blanks around it allowed); a list is the text split at blanks,
/// each piece read so, at least one of them. A text that is not such a value fails with the
/// conversion's failure; an undefined type with ResourceException "Invalid property type".
Generic::Configuration::Property PropertyFromString(const std::string& text, int32_t type);

} // namespace Varneth::DeviceDriver::Q5T
