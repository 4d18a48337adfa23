// SPDX-License-Identifier: MIT
#include "q5Table.h"

#include "SDKError.h"
#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/BestEffort.h"
#include "Utilities/Tools/LexicalCast.h"
#include "q5Bridge.h"
#include "q5OptionGuard.h"
#include "q5TableCoordinates.h"
#include "q5TableExceptions.h"
#include "q5TableIds.h"
#include "q5TableScanHandle.h"

namespace Varneth::DeviceDriver::Q5T {

using Communication::q5TableComManager;
using Generic::Configuration::Property;
using Utilities::Exceptions::ResourceException;
using Utilities::Tools::lexical_cast;
using Utilities::Tools::SmartPointer;

namespace {

bool IsFluctuating(uint16_t id) {
    return Ids::IsLive(id);
}

Property LongProperty(uint32_t value) {
    return Property(static_cast<int32_t>(value));
}

} // namespace

q5Table::q5Table(Generic::EventListener* listener, uint16_t tableIndex)
    : tableIndex_(tableIndex), listener_(listener) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Table::q5Table")
    Initialize();
    Q5_CATCH()
}

q5Table::~q5Table() {
    // Leave the table safe to touch: motors free, foil off, its button live again. A
    // destructor cannot report a table that no longer answers.
    Utilities::Tools::BestEffort([this] {
        if (comManager_) {
            comManager_->GetMotors()->HoldPosition(false);
            comManager_->GetMisc()->ElectrostaticFoil(false);
            comManager_->GetMisc()->ElectrostaticFoilButton(true);
        }
    });
    Utilities::Tools::BestEffort([this] { UnInitialize(); });
}

void q5Table::Initialize() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Table::Initialize")
    open_ = false;
    comManager_ = SmartPointer<q5TableComManager>(new q5TableComManager(tableIndex_));
    flashDataHandle_ =
        SmartPointer<q5TableFlashDataHandle>(new q5TableFlashDataHandle(comManager_));
    scanHandle_ = SmartPointer<q5TableScanHandle>(new q5TableScanHandle(comManager_));
    try {
        BringUp();
    } catch (...) {
        if (!RepairConfigurationBlock())
            throw;
        BringUp();
    }
    open_ = true;
    Q5_CATCH()
}

// Part of Initialize, whose name its failures carry.
void q5Table::BringUp() {
    TableToReadyMode(false);
    if (!GetUseableWithoutQ5())
        SetupQ5();
    const q5TableFlashData flash = flashDataHandle_->GetCachedFlashData();
    const int32_t maxSpeed = flash.GetProperty(Ids::MaximumSpeed).AsLong();
    const int32_t limit4 = flash.GetProperty(Ids::MotorYMinimum).AsLong();
    const int32_t limit3 = flash.GetProperty(Ids::MotorYMaximum).AsLong();
    const int32_t limit2 = flash.GetProperty(Ids::MotorXMinimum).AsLong();
    const int32_t limit1 = flash.GetProperty(Ids::MotorXMaximum).AsLong();
    comManager_->GetMotors()->SetLimits(limit1, limit2, limit3, limit4, 1,
                                        SaturateTo<uint16_t>(maxSpeed));
}

void q5Table::UnInitialize() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Table::UnInitialize")
    open_ = false;
    scanHandle_ = nullptr;
    flashDataHandle_ = nullptr;
    comManager_ = nullptr;
    Q5_CATCH()
}

void q5Table::TableToReadyMode(bool retried) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Table::TableToReadyMode")
    try {
        const int32_t mode = comManager_->GetInfo()->GetMode();
        if (mode == 0 || mode == 1)
            comManager_->GetMotors()->Initialize();
    } catch (...) {
        if (retried)
            throw;
        // A controller stuck half way gets one restart.
        comManager_->GetMisc()->Reset(true);
        TableToReadyMode(true);
    }
    Q5_CATCH()
}

bool q5Table::IsTableConnected() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Table::IsTableConnected")
    if (!comManager_ || !comManager_->IsTableConnected())
        return false;
    if (!q5SerialNumber_.empty())
        return true;
    if (!GetUseableWithoutQ5())
        SetupQ5();
    return true;
    Q5_CATCH()
}

bool q5Table::IsActiveQ5ConnectedToTable() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Table::IsActiveQ5ConnectedToTable")
    const std::string serial = q5Bridge::Instance().Q5_GetOption("SerialNumber");
    return !serial.empty() && serial == q5SerialNumber_;
    Q5_CATCH()
}

bool q5Table::IsCurrentQ5Connected2Table() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Table::IsCurrentQ5Connected2Table")
    // The table senses the current the instrument in its head draws while measuring: one
    // measurement of the selected instrument tells whether it is that one. The host's mode
    // and samples come back afterwards (the samples first).
    q5OptionGuard modeGuard("MeasurementMode");
    q5SpectraGuard samplesGuard;
    auto misc = comManager_->GetMisc();
    misc->Q5CurrentInterrupt(false);
    misc->Q5CurrentInterrupt(true);
    q5Bridge& sdk = q5Bridge::Instance();
    if (sdk.Q5_SetOption("MeasurementMode", "SingleReflectance") != 0)
        throw Q5LibraryException("Mode not supported.", Q5_HERE());
    try {
        sdk.Q5_TriggerMeasurement();
    } catch (...) {
        // An instrument that cannot measure draws no current: the sense answers for it.
    }
    return misc->WasQ5CurrentMeasured();
    Q5_CATCH()
}

std::string q5Table::SwitchQ5SDK2TableQ5() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Table::SwitchQ5SDK2TableQ5")
    q5Bridge& sdk = q5Bridge::Instance();
    const std::string saved = sdk.Q5_GetOption("DeviceType");
    int found = -1;
    bool search;
    try {
        search = sdk.Q5_IsConnected() == 0;
    } catch (const SDKError&) {
        search = false;
    }
    for (int index = 0; search && index < 128; ++index) {
        try {
            sdk.Q5_SetOption("DeviceType", "Ostrel" + lexical_cast<std::string>(index));
            const int answer = sdk.Q5_IsConnected();
            if (answer == 0 && IsCurrentQ5Connected2Table()) {
                found = index;
                break;
            }
            if (answer == 2)
                break;
        } catch (const SDKError& error) {
            // The instrument SDK's code 2 means there are no more instruments to try.
            if (error.Code() == 2)
                break;
        }
    }
    comManager_->GetMisc()->Q5CurrentInterrupt(false);
    if (found >= 0)
        return saved;
    sdk.Q5_SetOption("DeviceType", saved);
    throw Q5NotConnectedException("No q5 device connected to table", Q5_HERE());
    Q5_CATCH()
}

void q5Table::SetupQ5() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Table::SetupQ5")
    comManager_->GetMotors()->HoldPosition(false);
    SwitchQ5SDK2TableQ5();
    q5SerialNumber_ = q5Bridge::Instance().Q5_GetOption("SerialNumber");
    PrepareCurrentQ5ForTable();
    Q5_CATCH()
}

void q5Table::PrepareCurrentQ5ForTable() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Table::PrepareCurrentQ5ForTable")
    q5OptionGuard modeGuard("MeasurementMode");
    q5Bridge& sdk = q5Bridge::Instance();
    const std::string modes = sdk.Q5_GetOption("AvailableMeasurementModes");
    // Every reflectance mode the instrument offers gets the table's white correction.
    for (const char* mode : {"SingleReflectance", "ScanningReflectance"}) {
        if (modes.find(mode) == std::string::npos)
            continue;
        sdk.Q5_SetOption("MeasurementMode", mode);
        sdk.Q5_SetOption("NoPersistentCalibrationLog", "yes");
        ResetCorrecturVectorInQ5SDK();
        SetCorrecturVectorInQ5SDK();
    }
    Q5_CATCH()
}

Position q5Table::GetPosition() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Table::GetPosition")
    int32_t x = 0;
    int32_t y = 0;
    comManager_->GetMotors()->GetPosition(
        x, y, properties_.GetProperty(Ids::VisorCoordinates).AsLong() == 1);
    return Position(x, y, Position::TableUnit, 0.0);
    Q5_CATCH()
}

void q5Table::SetPosition(const Position& position) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Table::SetPosition")
    const int32_t x = TruncateToTableUnits(position.GetX(), Q5_SITE());
    const int32_t y = TruncateToTableUnits(position.GetY(), Q5_SITE());
    // The speed goes to the motor commands as the host set it, so that a refusal names it.
    const int32_t speed = properties_.GetProperty(Ids::MoveSpeed).AsLong();
    const bool visor = properties_.GetProperty(Ids::VisorCoordinates).AsLong() == 1;
    comManager_->GetMotors()->Move(x, y, speed, visor, false);
    Q5_CATCH()
}

void q5Table::GoToHomePosition() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Table::GoToHomePosition")
    comManager_->GetMotors()->GoHome();
    Q5_CATCH()
}

Property q5Table::GetProperty(uint16_t id) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Table::GetProperty")
    if (IsFluctuating(id))
        return GetFluctuatingProperty(id);
    return properties_.GetProperty(id);
    Q5_CATCH()
}

void q5Table::SetProperty(uint16_t id, const Property& property) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Table::SetProperty")
    if (IsFluctuating(id))
        SetFluctuatingProperty(id, property);
    else
        properties_.SetProperty(id, property);
    Q5_CATCH()
}

bool q5Table::HasProperty(uint16_t id) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Table::HasProperty")
    return properties_.Contains(id) || IsFluctuating(id);
    Q5_CATCH()
}

int32_t q5Table::GetPropertyType(uint16_t id) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Table::GetPropertyType")
    if (IsFluctuating(id))
        return Property::Long;
    if (properties_.Contains(id))
        return properties_.GetProperty(id).GetType();
    return Property::Undefined;
    Q5_CATCH()
}

Property q5Table::GetFlashProperty(uint16_t id) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Table::GetFlashProperty")
    return flashDataHandle_->GetCachedFlashData().GetProperty(id);
    Q5_CATCH()
}

q5TableFlashData q5Table::GetFlashData() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Table::GetFlashData")
    return flashDataHandle_->GetCachedFlashData();
    Q5_CATCH()
}

Property q5Table::GetFluctuatingProperty(uint16_t id) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Table::GetFluctuatingProperty")
    auto info = comManager_->GetInfo();
    auto misc = comManager_->GetMisc();
    switch (id) {
    case Ids::FirmwareVersion:
    case Ids::HardwareRevision:
    case Ids::FirmwareBuild: {
        uint32_t first = 0, second = 0, third = 0;
        info->GetFirmware(first, second, third);
        return LongProperty(id == Ids::FirmwareVersion    ? second
                            : id == Ids::HardwareRevision ? first
                                                          : third);
    }
    case Ids::HoldPosition:
        return Property(int32_t(info->GetMode() == 4 ? 1 : 0));
    case Ids::ElectrostaticFoil:
        return Property(int32_t(misc->IsElectrostaticFoilEnabled() ? 1 : 0));
    case Ids::ElectrostaticFoilButton:
        return Property(int32_t(misc->IsElectrostaticFoilButtonEnabled() ? 1 : 0));
    case Ids::FirstDeviation:
    case Ids::FirstDeviation + 1:
    case Ids::FirstDeviation + 2:
    case Ids::FirstDeviation + 3:
    case Ids::FirstDeviation + 4:
    case Ids::LastDeviation: {
        int32_t v[6] = {};
        info->GetControllerDeviation(v[0], v[1], v[2], v[3], v[4], v[5]);
        return Property(v[id - Ids::FirstDeviation]);
    }
    case Ids::ControllerInfoFirst:
    case Ids::ControllerInfoSecond: {
        uint32_t first = 0, second = 0;
        info->GetControllerInfo(first, second);
        return LongProperty(id == Ids::ControllerInfoFirst ? first : second);
    }
    case Ids::MetricAbsHomeMovements:
    case Ids::MetricAbsMovements:
    case Ids::MetricAbsDistance:
    case Ids::MetricResets:
    case Ids::MetricRelHomeMovements:
    case Ids::MetricRelMovements:
    case Ids::MetricRelDistance: {
        const Communication::TableMetrics m = info->GetTableMetrics();
        const uint32_t values[7] = {m.AbsHomeMovements, m.AbsMovements, m.AbsDistance, m.Resets,
                                    m.RelHomeMovements, m.RelMovements, m.RelDistance};
        return LongProperty(values[id - Ids::MetricAbsHomeMovements]);
    }
    case Ids::SerialNumber: {
        const std::string serial = comManager_->GetSerialNumber();
        if (serial.empty())
            throw GeneralCommunicationException("Empty serial number.", Q5_HERE());
        return Property(lexical_cast<int32_t>(serial));
    }
    default:
        return Property();
    }
    Q5_CATCH()
}

void q5Table::SetFluctuatingProperty(uint16_t id, const Property& property) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Table::SetFluctuatingProperty")
    switch (id) {
    case Ids::HoldPosition:
        comManager_->GetMotors()->HoldPosition(property.AsLong() != 0);
        break;
    case Ids::ElectrostaticFoil:
        comManager_->GetMisc()->ElectrostaticFoil(property.AsLong() != 0);
        break;
    case Ids::ElectrostaticFoilButton:
        comManager_->GetMisc()->ElectrostaticFoilButton(property.AsLong() != 0);
        break;
    default:
        throw ResourceException("Can't set read only property " + lexical_cast<std::string>(id),
                                Q5_HERE());
    }
    Q5_CATCH()
}

void q5Table::MessageFromDevice(int32_t a, int32_t b) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Table::MessageFromDevice")
    if (listener_)
        listener_->MessageFromDevice(a, b);
    Q5_CATCH()
}

} // namespace Varneth::DeviceDriver::Q5T
