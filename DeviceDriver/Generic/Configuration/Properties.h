// SPDX-License-Identifier: MIT
#pragma once
#include "DeviceDriver/Generic/Configuration/Property.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Varneth::DeviceDriver::Generic::Configuration {

/// A keyed set of properties under 16-bit ids, kept in insertion order.
class Properties {
public:
    Properties() = default;
    virtual ~Properties();
    Properties(const Properties&) = default;
    Properties& operator=(const Properties&) = default;

    /// Replaces an existing id in place; appends a new one.
    void SetProperty(uint16_t id, const Property& property);
    /// Fails with ResourceException "id <id> doesn't exist".
    Property GetProperty(uint16_t id) const;
    bool Contains(uint16_t id) const;
    std::vector<uint16_t> GetPropertyKeys() const;
    uint16_t GetItemCount() const;
    /// Sum of the values' sizes, plus 2 per entry unless `withoutIds`.
    uint32_t SizeOf(bool withoutIds) const;
    /// Writes the byte form of the set into [begin, end). Fails with ResourceException
    /// "Configuration data dump target too small" (writing nothing) when it does not fit.
    void Dump(uint8_t* begin, uint8_t* end, bool withoutIds, bool bigEndian) const;

private:
    std::vector<std::pair<uint16_t, Property>> entries_;
    std::string text_;
};

} // namespace Varneth::DeviceDriver::Generic::Configuration
