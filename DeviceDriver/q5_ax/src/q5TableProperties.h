// SPDX-License-Identifier: MIT
#pragma once
#include "DeviceDriver/Generic/Configuration/Properties.h"

#include <cstdint>

namespace Varneth::DeviceDriver::Q5T {

/// The table's in-memory settings with their defaults (the properties of Ids::TableProperties
/// that are not live).
class q5TableProperties : public Generic::Configuration::Properties {
public:
    /// The base set, then InitializeProperties.
    q5TableProperties();
    ~q5TableProperties() override;

    /// ProperyDataException "Invalid property id <id>" for an id without default.
    static Generic::Configuration::Property GetDefaultProperty(uint16_t id);
    void SetDefaultProperty(uint16_t id);
    void InitializeProperties();
};

} // namespace Varneth::DeviceDriver::Q5T
