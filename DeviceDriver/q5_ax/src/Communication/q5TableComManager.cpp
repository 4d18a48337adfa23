// SPDX-License-Identifier: MIT
#include "Communication/q5TableComManager.h"

#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/HexStringHelper.h"

namespace Varneth::DeviceDriver::Q5T::Communication {

using LowLevel::SerialUSB;
using Utilities::Tools::HexStringHelper;

// A failed construction leaves nothing open: the members already made release their shares
// of the link as it unwinds.
q5TableComManager::q5TableComManager(uint16_t deviceNumber) : deviceNumber_(deviceNumber) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComManager::q5TableComManager")
    Initialize();
    Q5_CATCH()
}

q5TableComManager::~q5TableComManager() = default;

void q5TableComManager::Initialize() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComManager::Initialize")
    link_ = Ptr<SerialUSB>(new SerialUSB);
    link_->OpenDevice(deviceNumber_);
    link_->ClearCache();
    link_->InitCom();
    info_ = Ptr<q5TableComInfo>(new q5TableComInfo(link_));
    motors_ = Ptr<q5TableComMotors>(new q5TableComMotors(link_));
    misc_ = Ptr<q5TableComMisc>(new q5TableComMisc(link_));
    flash_ = Ptr<q5TableComFlash>(new q5TableComFlash(link_));
    Q5_CATCH()
}

void q5TableComManager::UnInitialize() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComManager::UnInitialize")
    info_ = nullptr;
    motors_ = nullptr;
    misc_ = nullptr;
    flash_ = nullptr;
    link_ = nullptr;
    Q5_CATCH()
}

bool q5TableComManager::IsTableConnected() {
    try {
        return !link_->SerialNumber().empty();
    } catch (...) {
        return false;
    }
}

std::string q5TableComManager::GetSerialNumber() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComManager::GetSerialNumber")
    return link_->SerialNumber();
    Q5_CATCH()
}

void q5TableComManager::WriteSerialData(const std::string& text) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComManager::WriteSerialData")
    link_->WriteString(
        text + HexStringHelper::ToHexString(q5TableCommunication::CalculateChecksum(text), 2) +
        '\r');
    Q5_CATCH()
}

std::string q5TableComManager::ReadSerialData(int32_t count, uint32_t timeoutMs) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComManager::ReadSerialData")
    return link_->Read(count, timeoutMs);
    Q5_CATCH()
}

void q5TableComManager::WriteToSerialLogFile(const std::string& text) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComManager::WriteToSerialLogFile")
    link_->WriteToSerialLogFile(text);
    Q5_CATCH()
}

} // namespace Varneth::DeviceDriver::Q5T::Communication
