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

} // namespace Varneth::DeviceDriver::Q5T
