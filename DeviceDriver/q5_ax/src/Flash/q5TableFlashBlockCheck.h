// SPDX-License-Identifier: MIT
#pragma once
#include "Flash/q5TableFlashData.h"

namespace Varneth::DeviceDriver::Q5T {

/// What a configuration block must be for the table to open with it, checked before a block
/// from the host goes to the table: a block the table cannot open with cannot be read back or
/// repaired by the library either. Every failure is an EEPromException whose text says why.
class q5TableFlashBlockCheck {
public:
    /// The block in `bytes`, which must be exactly one whole block: its size field within the
    /// limits and equal to the length, its checksum right ("Too less flash data.", "Invalid
    /// flash size.", "Flash data does not match its block size.", "Checksum error in flash.").
    static q5TableFlashData Whole(const q5TableFlashData::Bytes& bytes);

    /// The settings the controller starts its motors with and refuses to start without
    /// (it answers "Invalid configuration data." otherwise): the travel in x and in y, each
    /// minimum below its maximum, and a maximum speed of 1 to 65 535, the widest the motor
    /// commands carry ("Flash data ends before its motor settings.", "Invalid x travel
    /// (minimum 0 not below maximum -1).", "Invalid maximum speed (0 != [1,65535]).").
    static void ControllerSettings(const q5TableFlashData& block);

    /// ControllerSettings, and a white base that a calibration can apply (36 values, each a
    /// finite number above zero: "Flash data ends before its white base.", the texts of
    /// q5TableFlashDataHandle::CheckWhiteData).
    static void Openable(const q5TableFlashData& block);
};

} // namespace Varneth::DeviceDriver::Q5T
