// SPDX-License-Identifier: MIT
#include "DeviceDriver/Generic/Configuration/Properties.h"

#include "DeviceDriver/Generic/Utilities/EndianConversion.h"
#include "Utilities/Exceptions/Exceptions.h"
#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/LexicalCast.h"

#include <algorithm>

namespace Varneth::DeviceDriver::Generic::Configuration {

using Generic::Utilities::EndianConversion;
using namespace Varneth::Utilities::Exceptions;
using Varneth::Utilities::Tools::lexical_cast;

Properties::~Properties() = default;

void Properties::SetProperty(uint16_t id, const Property& property) {
    Q5_GUARD("Varneth::DeviceDriver::Generic::Configuration::Properties::SetProperty")
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [id](const auto& entry) { return entry.first == id; });
    if (found != entries_.end())
        found->second = property;
    else
        entries_.emplace_back(id, property);
    Q5_CATCH()
}

Property Properties::GetProperty(uint16_t id) const {
    Q5_GUARD("Varneth::DeviceDriver::Generic::Configuration::Properties::GetProperty")
    for (const auto& entry : entries_) {
        if (entry.first == id)
            return entry.second;
    }
    throw ResourceException("id " + lexical_cast<std::string>(id) + " doesn't exist", Q5_HERE());
    Q5_CATCH()
}

bool Properties::Contains(uint16_t id) const {
    Q5_GUARD("Varneth::DeviceDriver::Generic::Configuration::Properties::Contains")
    return std::any_of(entries_.begin(), entries_.end(),
                       [id](const auto& entry) { return entry.first == id; });
    Q5_CATCH()
}

std::vector<uint16_t> Properties::GetPropertyKeys() const {
    Q5_GUARD("Varneth::DeviceDriver::Generic::Configuration::Properties::GetPropertyKeys")
    std::vector<uint16_t> keys;
    keys.reserve(entries_.size());
    for (const auto& entry : entries_)
        keys.push_back(entry.first);
    return keys;
    Q5_CATCH()
}

uint16_t Properties::GetItemCount() const {
    Q5_GUARD("Varneth::DeviceDriver::Generic::Configuration::Properties::GetItemCount")
    // At most one entry per 16-bit id, so the count fits unless all 65 536 are present.
    return static_cast<uint16_t>(entries_.size());
    Q5_CATCH()
}

uint32_t Properties::SizeOf(bool withoutIds) const {
    Q5_GUARD("Varneth::DeviceDriver::Generic::Configuration::Properties::SizeOf")
    uint32_t size = 0;
    for (const auto& entry : entries_)
        size += entry.second.SizeOf() + (withoutIds ? 0 : 2);
    return size;
    Q5_CATCH()
}

void Properties::Dump(uint8_t* begin, uint8_t* end, bool withoutIds, bool bigEndian) const {
    Q5_GUARD("Varneth::DeviceDriver::Generic::Configuration::Properties::Dump")
    const size_t available = end > begin ? static_cast<size_t>(end - begin) : 0;
    if (SizeOf(withoutIds) > available)
        throw ResourceException("Configuration data dump target too small", Q5_HERE());
    // Built aside first so that a value failing half-way leaves the target untouched.
    std::vector<uint8_t> block;
    block.reserve(SizeOf(withoutIds));
    for (const auto& entry : entries_) {
        if (!withoutIds) {
            uint8_t id[2];
            EndianConversion::ShortToByteArray(entry.first, id, bigEndian);
            block.insert(block.end(), id, id + 2);
        }
        const std::vector<uint8_t> bytes = entry.second.AsByteVector(bigEndian);
        block.insert(block.end(), bytes.begin(), bytes.end());
    }
    std::copy(block.begin(), block.end(), begin);
    Q5_CATCH()
}

} // namespace Varneth::DeviceDriver::Generic::Configuration
