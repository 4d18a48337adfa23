// SPDX-License-Identifier: MIT
#include "Flash/q5TableFlashBlockCheck.h"

#include "Flash/q5TableFlashDataHandle.h"
#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/LexicalCast.h"
#include "q5TableExceptions.h"
#include "q5TableIds.h"

#include <limits>

namespace Varneth::DeviceDriver::Q5T {

using Utilities::Tools::lexical_cast;

namespace {

std::string Decimal(int32_t value) {
    return lexical_cast<std::string>(value);
}

void CheckTravel(const q5TableFlashData& block, const char* axis, uint16_t minimumId,
                 uint16_t maximumId, const Utilities::Exceptions::Site& site) {
    const int32_t minimum = block.GetProperty(minimumId).AsLong();
    const int32_t maximum = block.GetProperty(maximumId).AsLong();
    if (minimum >= maximum)
        throw EEPromException(std::string("Invalid ") + axis + " travel (minimum " +
                                  Decimal(minimum) + " not below maximum " + Decimal(maximum) +
                                  ").",
                              site.Location());
}

} // namespace

q5TableFlashData q5TableFlashBlockCheck::Whole(const q5TableFlashData::Bytes& bytes) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableFlashBlockCheck::Whole")
    const uint32_t size = q5TableFlashData::GetConfigDataSize(bytes);
    if (bytes.size() != size)
        throw EEPromException("Flash data does not match its block size.", Q5_HERE());
    q5TableFlashData block(bytes);
    block.CheckChecksum();
    return block;
    Q5_CATCH()
}

void q5TableFlashBlockCheck::ControllerSettings(const q5TableFlashData& block) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableFlashBlockCheck::ControllerSettings")
    // A block ends where its values stop: the last of the settings needed is the speed.
    if (!block.Contains(Ids::MaximumSpeed))
        throw EEPromException("Flash data ends before its motor settings.", Q5_HERE());
    CheckTravel(block, "x", Ids::MotorXMinimum, Ids::MotorXMaximum, Q5_SITE());
    CheckTravel(block, "y", Ids::MotorYMinimum, Ids::MotorYMaximum, Q5_SITE());
    const int32_t speed = block.GetProperty(Ids::MaximumSpeed).AsLong();
    constexpr int32_t fastest = std::numeric_limits<uint16_t>::max();
    if (speed < 1 || speed > fastest)
        throw EEPromException("Invalid maximum speed (" + Decimal(speed) + " != [1," +
                                  Decimal(fastest) + "]).",
                              Q5_HERE());
    Q5_CATCH()
}

void q5TableFlashBlockCheck::Openable(const q5TableFlashData& block) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableFlashBlockCheck::Openable")
    ControllerSettings(block);
    if (!block.Contains(Ids::WhiteBase))
        throw EEPromException("Flash data ends before its white base.", Q5_HERE());
    try {
        q5TableFlashDataHandle::CheckWhiteData(block.GetProperty(Ids::WhiteBase).AsFloatVector());
    } catch (const WhiteBaseException& e) {
        throw EEPromException(e.what(), Q5_HERE());
    }
    Q5_CATCH()
}

} // namespace Varneth::DeviceDriver::Q5T
