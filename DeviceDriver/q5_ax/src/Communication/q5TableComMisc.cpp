// SPDX-License-Identifier: MIT
#include "Communication/q5TableComMisc.h"

#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/Clock.h"
#include "Utilities/Tools/HexStringHelper.h"
#include "Utilities/Tools/LexicalCast.h"
#include "q5TableExceptions.h"

#include <string>

namespace Varneth::DeviceDriver::Q5T::Communication {

using Utilities::Tools::Clock;
using Utilities::Tools::HexStringHelper;

namespace {

// The controller restarts after a reset and takes no command until it has.
constexpr uint32_t RestartPauseMs = 1000;
constexpr uint8_t FoilOn = 0x01;
constexpr uint8_t FoilButtonOff = 0x02;

std::string Switch(q5TableCommunication& group, char command, char subCommand) {
    q5TableComCommand record(command, subCommand, 2);
    group.SendAndReceive2(record);
    return record.GetAnswer();
}

char Digit(int value) {
    return static_cast<char>('0' + value);
}

uint8_t FoilStatus(q5TableCommunication& group) {
    return HexStringHelper::CharFromHexString(Switch(group, 'f', '4'));
}

} // namespace

q5TableComMisc::~q5TableComMisc() = default;

void q5TableComMisc::Q5CurrentInterrupt(bool on) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComMisc::Q5CurrentInterrupt")
    Switch(*this, 'c', Digit(on));
    Q5_CATCH()
}

bool q5TableComMisc::WasQ5CurrentMeasured() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComMisc::WasQ5CurrentMeasured")
    return HexStringHelper::ShortFromHexString(Switch(*this, 'c', '2')) != 0;
    Q5_CATCH()
}

void q5TableComMisc::ElectrostaticFoil(bool on) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComMisc::ElectrostaticFoil")
    Switch(*this, 'f', Digit(on));
    Q5_CATCH()
}

void q5TableComMisc::ElectrostaticFoilButton(bool on) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComMisc::ElectrostaticFoilButton")
    Switch(*this, 'f', Digit(2 + on));
    Q5_CATCH()
}

bool q5TableComMisc::IsElectrostaticFoilEnabled() {
    Q5_GUARD(
        "Varneth::DeviceDriver::Q5T::Communication::q5TableComMisc::IsElectrostaticFoilEnabled")
    return (FoilStatus(*this) & FoilOn) != 0;
    Q5_CATCH()
}

bool q5TableComMisc::IsElectrostaticFoilButtonEnabled() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComMisc::"
             "IsElectrostaticFoilButtonEnabled")
    return (FoilStatus(*this) & FoilButtonOff) == 0;
    Q5_CATCH()
}

void q5TableComMisc::Reset(bool wait) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComMisc::Reset")
    q5TableComCommand command('r', ' ', 0);
    SendAndReceive2(command);
    if (command.errorCode != 0)
        throw TableException("Can't reset table (" +
                                 Utilities::Tools::lexical_cast<std::string>(
                                     static_cast<unsigned>(command.errorCode)) +
                                 ").",
                             Q5_HERE());
    if (wait)
        Clock::Sleep(RestartPauseMs);
    Q5_CATCH()
}

} // namespace Varneth::DeviceDriver::Q5T::Communication
