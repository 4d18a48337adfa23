// SPDX-License-Identifier: MIT
#pragma once
#include "Communication/q5TableComFlash.h"
#include "Communication/q5TableComInfo.h"
#include "Communication/q5TableComMisc.h"
#include "Communication/q5TableComMotors.h"
#include "SerialUSB/SerialUSB.h"
#include "Utilities/Tools/SmartPointer.h"

#include <cstdint>
#include <string>

namespace Varneth::DeviceDriver::Q5T::Communication {

/// The connection to one table: opens its converter and owns the four command groups,
/// which share the one serial link.
class q5TableComManager {
public:
    template <class T>
    using Ptr = Utilities::Tools::SmartPointer<T>;

    /// Opens the converter with that number and creates the command groups.
    explicit q5TableComManager(uint16_t deviceNumber);
    ~q5TableComManager();
    q5TableComManager(const q5TableComManager&) = delete;
    q5TableComManager& operator=(const q5TableComManager&) = delete;

    void Initialize();
    void UnInitialize();
    /// True when the converter reports a non-empty serial number; never fails.
    bool IsTableConnected();
    std::string GetSerialNumber();
    /// Sends the text with its checksum and CR appended; reads nothing back.
    void WriteSerialData(const std::string& text);
    /// Whatever arrived within the time-out, up to `count` characters.
    std::string ReadSerialData(int32_t count, uint32_t timeoutMs);
    void WriteToSerialLogFile(const std::string& text);

    Ptr<q5TableComInfo> GetInfo() const { return info_; }
    Ptr<q5TableComMotors> GetMotors() const { return motors_; }
    Ptr<q5TableComMisc> GetMisc() const { return misc_; }
    Ptr<q5TableComFlash> GetFlash() const { return flash_; }

private:
    uint16_t deviceNumber_;
    Ptr<LowLevel::SerialUSB> link_;
    Ptr<q5TableComInfo> info_;
    Ptr<q5TableComMotors> motors_;
    Ptr<q5TableComMisc> misc_;
    Ptr<q5TableComFlash> flash_;
};

} // namespace Varneth::DeviceDriver::Q5T::Communication
