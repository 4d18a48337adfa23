#include "q5TableProperties.h"

#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/LexicalCast.h"
#include "q5TableExceptions.h"

namespace Varneth::DeviceDriver::Q5T {

using Generic::Configuration::Property;

q5TableProperties::q5TableProperties() {
    Q5_TRY
    InitializeProperties();
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5TableProperties::q5TableProperties")
}

q5TableProperties::~q5TableProperties() = default;

Property q5TableProperties::GetDefaultProperty(uint16_t id) {
    Q5_TRY
    switch (id) {
    case 5010:
        return Property(int32_t{300});
    case 5011:
        return Property(int32_t{160});
    case 5012:
        return Property(int32_t{200});
    case 5020:
        return Property(int32_t{0});
    case 5030:
        return Property(int32_t{0});
    case 5040:
        return Property(int32_t{1});
    case 5041:
        return Property(1.15f);
    case 5042:
        return Property(int32_t{1});
    case 5043:
        return Property(int32_t{-10});
    case 5044:
        return Property(0.2f);
    case 5060:
        return Property(int32_t{2});
    default:
        throw ProperyDataException(
            "Invalid property id " + Utilities::Tools::lexical_cast<std::string>(id),
            Q5_HERE("Varneth::DeviceDriver::Q5T::q5TableProperties::GetDefaultProperty"));
    }
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5TableProperties::GetDefaultProperty")
}

void q5TableProperties::SetDefaultProperty(uint16_t id) {
    Q5_TRY
    SetProperty(id, GetDefaultProperty(id));
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5TableProperties::SetDefaultProperty")
}

void q5TableProperties::InitializeProperties() {
    Q5_TRY
    for (uint16_t id : {5010, 5011, 5012, 5020, 5030, 5040, 5041, 5042, 5043, 5044, 5060})
        SetDefaultProperty(id);
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5TableProperties::InitializeProperties")
}

} // namespace Varneth::DeviceDriver::Q5T
