// SPDX-License-Identifier: MIT
#include "Communication/q5TableComMotors.h"

#include "Utilities/Exceptions/Exceptions.h"
#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/HexStringHelper.h"
#include "Utilities/Tools/LexicalCast.h"
#include "q5TableExceptions.h"
#include "q5table.h"

#include <limits>
#include <string>

namespace Varneth::DeviceDriver::Q5T::Communication {

using Utilities::Exceptions::ResourceException;
using Utilities::Tools::HexStringHelper;
using Utilities::Tools::lexical_cast;

namespace {

// Homing and moves run for seconds; their completion answer comes when the head stops.
constexpr uint32_t MotionTimeoutMs = 15000;

std::string Decimal(int64_t value) {
    return lexical_cast<std::string>(value);
}

char Digit(int value) {
    return static_cast<char>('0' + value);
}

[[noreturn]] void ThrowUnknown(uint8_t code, const Utilities::Exceptions::Site& site) {
    throw DeviceErrorException("unknown error - " + Decimal(code), site.Location());
}

std::string InitializationText(uint8_t code) {
    switch (code) {
    case 1:
        return Q5_MESSAGE_POSITION_OUT_OF_RANGE;
    case 3:
        return "Maximum accuracy exceeded.";
    case 4:
        return "Current limit reached.";
    case 5:
        return "Null indices not fount.";
    case 6:
        return "Initialisation interrupted.";
    case 7:
        return "Invalid command in current mode.";
    case 8:
        return "No configuration data available.";
    case 9:
        return "Invalid configuration data.";
    case 10:
        return "Wrong hardware.";
    default:
        return "unknown error";
    }
}

// The controller takes coordinates as four hex digits: anything wider would lose its high
// digits on the way and send the head somewhere else.
bool FitsCoordinate(int32_t value) {
    return value >= std::numeric_limits<int16_t>::min() &&
           value <= std::numeric_limits<int16_t>::max();
}

} // namespace

q5TableComMotors::~q5TableComMotors() = default;

void q5TableComMotors::Initialize() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComMotors::Initialize")
    q5TableComCommand command('i', '0', 0);
    command.completionTimeout = MotionTimeoutMs;
    SendAndReceive2(command);
    initializationError_ = command.errorCode;
    if (command.errorCode != 0)
        throw DeviceErrorException(
            "Device initialization failed : " + InitializationText(command.errorCode) + " (" +
                Decimal(command.errorCode) + ").",
            Q5_HERE());
    Q5_CATCH()
}

void q5TableComMotors::GoHome() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComMotors::GoHome")
    HoldPosition(true);
    q5TableComCommand command('i', '1', 0);
    command.completionTimeout = MotionTimeoutMs;
    SendAndReceive2(command);
    if (command.errorCode != 0)
        throw DeviceErrorException("Can't find white plate (" + Decimal(command.errorCode) + ").",
                                   Q5_HERE());
    Q5_CATCH()
}

void q5TableComMotors::HoldPosition(bool hold) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComMotors::HoldPosition")
    q5TableComCommand command('s', Digit(hold), 0);
    SendAndReceive2(command);
    ThrowIfError(command.errorCode);
    Q5_CATCH()
}

void q5TableComMotors::SetScanDelay(uint16_t delay) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComMotors::SetScanDelay")
    q5TableComCommand command('d', '1', 4);
    command.SetParameters(HexStringHelper::ToHexString(delay, 4));
    SendAndReceive2(command);
    ThrowIfError(command.errorCode);
    Q5_CATCH()
}

q5TableComCommand q5TableComMotors::MoveStart(int32_t x, int32_t y, int32_t speed, bool visor,
                                              bool scan) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComMotors::MoveStart")
    CheckSpeed(speed);
    if (!FitsCoordinate(x) || !FitsCoordinate(y))
        throw IllegalPositionException(Q5_MESSAGE_POSITION_OUT_OF_RANGE, Q5_HERE());
    HoldPosition(true);
    q5TableComCommand command('m', Digit(visor + 2 * scan), 0);
    command.SetParameters(HexStringHelper::ToHexString(x, 4) + HexStringHelper::ToHexString(y, 4) +
                          HexStringHelper::ToHexString(static_cast<uint16_t>(speed), 4));
    command.completionTimeout = MotionTimeoutMs;
    SendAndReceive(command);
    return command;
    Q5_CATCH()
}

void q5TableComMotors::MoveEnd(q5TableComCommand& command) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComMotors::MoveEnd")
    Receive(command);
    ThrowIfMoveError(command.errorCode);
    Q5_CATCH()
}

void q5TableComMotors::Move(int32_t x, int32_t y, int32_t speed, bool visor, bool scan) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComMotors::Move")
    q5TableComCommand command = MoveStart(x, y, speed, visor, scan);
    MoveEnd(command);
    Q5_CATCH()
}

void q5TableComMotors::GetPosition(int32_t& x, int32_t& y, bool visor) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComMotors::GetPosition")
    q5TableComCommand command('p', Digit(visor), 8);
    GetEncoders(command, x, y);
    Q5_CATCH()
}

void q5TableComMotors::GetEncoders(q5TableComCommand& command, int32_t& x, int32_t& y) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComMotors::GetEncoders")
    SendAndReceive2(command);
    ThrowIfEncoderError(command.errorCode);
    const std::string answer = command.GetAnswer();
    x = HexStringHelper::SignedShortFromHexString(answer.substr(0, 4));
    y = HexStringHelper::SignedShortFromHexString(answer.substr(4, 4));
    Q5_CATCH()
}

void q5TableComMotors::SetLimits(int32_t limit1, int32_t limit2, int32_t limit3, int32_t limit4,
                                 uint16_t minimumSpeed, uint16_t maximumSpeed) {
    limit1_ = limit1;
    limit2_ = limit2;
    limit3_ = limit3;
    limit4_ = limit4;
    minimumSpeed_ = minimumSpeed;
    maximumSpeed_ = maximumSpeed;
}

void q5TableComMotors::CheckSpeed(int32_t speed) const {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComMotors::CheckSpeed")
    if (speed < minimumSpeed_ || speed > maximumSpeed_)
        throw ResourceException("Invalid speed (" + Decimal(speed) + " != [" +
                                    Decimal(minimumSpeed_) + "," + Decimal(maximumSpeed_) + "]).",
                                Q5_HERE());
    Q5_CATCH()
}

void q5TableComMotors::ThrowIfError(uint8_t code) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComMotors::ThrowIfError")
    if (code != 0)
        ThrowUnknown(code, Q5_SITE());
    Q5_CATCH()
}

void q5TableComMotors::ThrowIfMoveError(uint8_t code) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComMotors::ThrowIfMoveError")
    switch (code) {
    case 0:
        return;
    case 1:
        throw IllegalPositionException(Q5_MESSAGE_POSITION_OUT_OF_RANGE, Q5_HERE());
    case 2:
        throw ResourceException("Speed out of range.", Q5_HERE());
    case 3:
        throw PositionNotReachedException("Maximum accuracy exceeded.", Q5_HERE());
    case 4:
        throw PositionNotReachedException("Current limit reached.", Q5_HERE());
    case 8:
        throw FirmwareException("No configuration data available.", Q5_HERE());
    case 9:
        throw FirmwareException("Invalid configuration data.", Q5_HERE());
    default:
        ThrowUnknown(code, Q5_SITE());
    }
    Q5_CATCH()
}

void q5TableComMotors::ThrowIfEncoderError(uint8_t code) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComMotors::ThrowIfEncoderError")
    switch (code) {
    case 0:
        return;
    case 1:
        throw FirmwareException("No config block.", Q5_HERE());
    case 2:
        throw FirmwareException("Logical error in config block.", Q5_HERE());
    default:
        ThrowUnknown(code, Q5_SITE());
    }
    Q5_CATCH()
}

} // namespace Varneth::DeviceDriver::Q5T::Communication
