// SPDX-License-Identifier: MIT
#include "q5TableProperties.h"

#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/LexicalCast.h"
#include "q5TableExceptions.h"
#include "q5TableIds.h"

namespace Varneth::DeviceDriver::Q5T {

using Generic::Configuration::Property;

q5TableProperties::q5TableProperties() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableProperties::q5TableProperties")
    InitializeProperties();
    Q5_CATCH()
}

q5TableProperties::~q5TableProperties() = default;

Property q5TableProperties::GetDefaultProperty(uint16_t id) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableProperties::GetDefaultProperty")
    for (const Ids::TableProperty& entry : Ids::TableProperties) {
        if (entry.id != id || entry.live)
            continue;
        if (entry.valueType == Ids::ValueType::Float)
            return Property(static_cast<float>(entry.defaultValue));
        return Property(static_cast<int32_t>(entry.defaultValue));
    }
    throw ProperyDataException(
        "Invalid property id " + Utilities::Tools::lexical_cast<std::string>(id), Q5_HERE());
    Q5_CATCH()
}

void q5TableProperties::SetDefaultProperty(uint16_t id) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableProperties::SetDefaultProperty")
    SetProperty(id, GetDefaultProperty(id));
    Q5_CATCH()
}

void q5TableProperties::InitializeProperties() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableProperties::InitializeProperties")
    for (const Ids::TableProperty& entry : Ids::TableProperties)
        if (!entry.live)
            SetDefaultProperty(entry.id);
    Q5_CATCH()
}

} // namespace Varneth::DeviceDriver::Q5T
