// SPDX-License-Identifier: MIT
#pragma once
#include "Communication/q5TableCommunication.h"

#include <cstdint>

namespace Varneth::DeviceDriver::Q5T::Communication {

/// Motion of the measuring head: initialisation, homing, hold, absolute moves (whole or
/// split into start and end), scan delay and encoder position.
class q5TableComMotors : public q5TableCommunication {
public:
    using q5TableCommunication::q5TableCommunication;
    ~q5TableComMotors() override;

    void Initialize();
    /// The error code of the last initialisation the controller answered, 0 when it
    /// succeeded or none was answered: 8 and 9 say the controller has no usable
    /// configuration block.
    uint8_t InitializationError() const { return initializationError_; }
    void GoHome();
    void HoldPosition(bool hold);
    void SetScanDelay(uint16_t delay);
    /// Starts a move and returns its record once the controller accepted it; MoveEnd waits
    /// for the head to stop. The speed is checked as given (CheckSpeed) before anything is
    /// sent, so that a speed beyond 16 bits is refused as itself.
    q5TableComCommand MoveStart(int32_t x, int32_t y, int32_t speed, bool visor, bool scan);
    /// Waits for the completion answer of a record from MoveStart and fails with the move's
    /// error.
    void MoveEnd(q5TableComCommand& command);
    void Move(int32_t x, int32_t y, int32_t speed, bool visor, bool scan);
    void GetPosition(int32_t& x, int32_t& y, bool visor);
    void GetEncoders(q5TableComCommand& command, int32_t& x, int32_t& y);
    void SetLimits(int32_t limit1, int32_t limit2, int32_t limit3, int32_t limit4,
                   uint16_t minimumSpeed, uint16_t maximumSpeed);
    /// ResourceException "Invalid speed (<speed> != [<minimum>,<maximum>])." outside the range.
    void CheckSpeed(int32_t speed) const;

    static void ThrowIfError(uint8_t code);
    static void ThrowIfMoveError(uint8_t code);
    static void ThrowIfEncoderError(uint8_t code);

private:
    int32_t limit1_ = 0;
    int32_t limit2_ = 0;
    int32_t limit3_ = 0;
    int32_t limit4_ = 0;
    uint16_t minimumSpeed_ = 0;
    uint16_t maximumSpeed_ = 0;
    uint8_t initializationError_ = 0;
};

} // namespace Varneth::DeviceDriver::Q5T::Communication
