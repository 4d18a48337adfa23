// SPDX-License-Identifier: MIT
#include "DeviceDriver/Generic/Configuration/Property.h"

#include "DeviceDriver/Generic/Utilities/EndianConversion.h"
#include "Utilities/Exceptions/Exceptions.h"
#include "Utilities/Exceptions/Guard.h"

#include <algorithm>
#include <cstring>

namespace Varneth::DeviceDriver::Generic::Configuration {

using Generic::Utilities::EndianConversion;
using namespace Varneth::Utilities::Exceptions;

Property::Property() : type_(Undefined) {}
Property::Property(int32_t value) : type_(Undefined) {
    Assign(value);
}
Property::Property(float value) : type_(Undefined) {
    Assign(value);
}
Property::Property(const std::vector<int32_t>& values) : type_(Undefined) {
    Assign(values);
}
Property::Property(const std::vector<float>& values) : type_(Undefined) {
    Assign(values);
}

void Property::Assign(int32_t value) {
    Q5_GUARD("Varneth::DeviceDriver::Generic::Configuration::Property::Assign")
    AssignInternal(std::vector<int32_t>{value}, Long);
    Q5_CATCH()
}

void Property::Assign(float value) {
    Q5_GUARD("Varneth::DeviceDriver::Generic::Configuration::Property::Assign")
    AssignInternal(std::vector<float>{value}, Float);
    Q5_CATCH()
}

void Property::Assign(const std::vector<int32_t>& values) {
    Q5_GUARD("Varneth::DeviceDriver::Generic::Configuration::Property::Assign")
    AssignInternal(values, LongVector);
    Q5_CATCH()
}

void Property::Assign(const std::vector<float>& values) {
    Q5_GUARD("Varneth::DeviceDriver::Generic::Configuration::Property::Assign")
    AssignInternal(values, FloatVector);
    Q5_CATCH()
}

void Property::AssignInternal(const std::vector<float>& values, int32_t type) {
    Q5_GUARD("Varneth::DeviceDriver::Generic::Configuration::Property::AssignInternal")
    floats_ = values;
    longs_.clear();
    type_ = type;
    Q5_CATCH()
}

void Property::AssignInternal(const std::vector<int32_t>& values, int32_t type) {
    Q5_GUARD("Varneth::DeviceDriver::Generic::Configuration::Property::AssignInternal")
    longs_ = values;
    floats_.clear();
    type_ = type;
    Q5_CATCH()
}

int32_t Property::AsLong() const {
    Q5_GUARD("Varneth::DeviceDriver::Generic::Configuration::Property::AsLong")
    // Outside the contract, but an empty vector must not be read past its end.
    if (longs_.empty())
        throw OutOfRangeException("Configuration data holds no long value", Q5_HERE());
    return longs_.front();
    Q5_CATCH()
}

float Property::AsFloat() const {
    Q5_GUARD("Varneth::DeviceDriver::Generic::Configuration::Property::AsFloat")
    if (floats_.empty())
        throw OutOfRangeException("Configuration data holds no float value", Q5_HERE());
    return floats_.front();
    Q5_CATCH()
}

uint32_t Property::SizeOf() const {
    Q5_GUARD("Varneth::DeviceDriver::Generic::Configuration::Property::SizeOf")
    switch (type_) {
    case Long:
    case LongVector:
        return static_cast<uint32_t>(4 * longs_.size());
    case Float:
    case FloatVector:
        return static_cast<uint32_t>(4 * floats_.size());
    default:
        return 0;
    }
    Q5_CATCH()
}

std::vector<uint8_t> Property::AsByteVector(bool bigEndian) const {
    Q5_GUARD("Varneth::DeviceDriver::Generic::Configuration::Property::AsByteVector")
    std::vector<uint8_t> bytes;
    switch (type_) {
    case Long:
    case LongVector:
        bytes.resize(4 * longs_.size());
        for (size_t i = 0; i < longs_.size(); ++i)
            EndianConversion::LongToByteArray(longs_[i], &bytes[4 * i], bigEndian);
        break;
    case Float:
    case FloatVector:
        bytes.resize(4 * floats_.size());
        for (size_t i = 0; i < floats_.size(); ++i)
            EndianConversion::FloatToByteArray(floats_[i], &bytes[4 * i], bigEndian);
        break;
    default:
        throw RuntimeException("Invalid configuration data type.", Q5_HERE());
    }
    return bytes;
    Q5_CATCH()
}

bool Property::operator==(const Property& other) const {
    // Floats compare by their bit pattern: what is stored in the flash, NaN included.
    const auto sameBits = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    return type_ == other.type_ && longs_ == other.longs_ &&
           floats_.size() == other.floats_.size() &&
           std::equal(floats_.begin(), floats_.end(), other.floats_.begin(), sameBits);
}

} // namespace Varneth::DeviceDriver::Generic::Configuration
