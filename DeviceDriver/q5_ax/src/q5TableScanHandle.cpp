// SPDX-License-Identifier: MIT
#include "q5TableScanHandle.h"

#include "SDKError.h"
#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/BestEffort.h"
#include "Utilities/Tools/LexicalCast.h"
#include "ostrel.h"
#include "q5Bridge.h"
#include "q5TableCoordinates.h"
#include "q5TableExceptions.h"

#include <cmath>
#include <limits>

namespace Varneth::DeviceDriver::Q5T {

using Communication::q5TableComCommand;
using Utilities::Exceptions::ResourceException;
using Utilities::Tools::lexical_cast;
using Utilities::Tools::SmartPointer;

namespace {

// The instrument SDK's extended text starts with two lines about the failure; what
// follows is where it happened.
std::string AfterSecondLineFeed(const std::string& text) {
    const size_t first = text.find('\n');
    const size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
    return second == std::string::npos ? text : text.substr(second + 1);
}

} // namespace

q5TableScanHandle::q5TableScanHandle(SmartPointer<Communication::q5TableComManager> connection)
    : connection_(connection) {}

q5TableScanHandle::~q5TableScanHandle() = default;

void q5TableScanHandle::Scan(const Position& start, const Position& end, bool visor,
                             int32_t moveSpeed, int32_t scanSpeed) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableScanHandle::Scan")
    start_ = Position(0.0, 0.0, Position::Millimetre, 0.0);
    end_ = start_;
    rampA_ = rampB_ = 0;
    rampC_ = 0;
    samplePeriod_ = 0.0;
    sampleCount_ = 0;
    samplePositions_.clear();
    SetPatchRecognitionInQ5SDK(recognitionMode_ > 0);
    connection_->GetMotors()->SetScanDelay(scanDelay_);
    start_ = start;
    end_ = end;
    MoveToStartPosition(start_, visor, moveSpeed);
    InternalScan(end_, visor, scanSpeed);
    Q5_CATCH()
}

void q5TableScanHandle::MoveToStartPosition(const Position& start, bool visor, int32_t moveSpeed) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableScanHandle::MoveToStartPosition")
    connection_->GetMotors()->Move(TruncateToTableUnits(start.GetX(), Q5_SITE()),
                                   TruncateToTableUnits(start.GetY(), Q5_SITE()), moveSpeed, visor,
                                   false);
    Q5_CATCH()
}

void q5TableScanHandle::InternalScan(const Position& end, bool visor, int32_t scanSpeed) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableScanHandle::InternalScan")
    auto motors = connection_->GetMotors();
    q5TableComCommand move =
        motors->MoveStart(TruncateToTableUnits(end.GetX(), Q5_SITE()),
                          TruncateToTableUnits(end.GetY(), Q5_SITE()), scanSpeed, visor, true);
    // Set when the move's error answer came in while the ramp data were read: the
    // controller ended at once a move it cannot make (a target off the table). There is
    // nothing left to wait for, and nothing would move while the instrument measured.
    bool ended = false;
    try {
        const bool accepted = move.acknowledge == Communication::Accepted;
        sampleCount_ = GetScanCharacteristics(&move);
        ended = accepted && move.acknowledge == Communication::Completed;
        if (ended)
            Communication::q5TableComMotors::ThrowIfMoveError(move.errorCode);
        CorrectSamples(recognitionMode_);
        q5Bridge& sdk = q5Bridge::Instance();
        const int result = sdk.Q5_TriggerCountedScan(CountedScanLength(sampleCount_));
        if (result != 0)
            throw SDKError(result, sdk.Q5_GetOption("LastError"),
                           AfterSecondLineFeed(sdk.Q5_GetOption("ExtendedErrorInformation")));
        // Kept for a host that cuts the samples itself (recognition off).
        samplePositions_ = CalculatePatchPositionVector(CountedScanLength(sampleCount_));
        // The move may outlast the measuring: allow for the whole ramp and the end delay.
        move.completionTimeout = move.replyTimeout + rampA_ + rampB_ + scanDelay_;
        if (!ended)
            motors->MoveEnd(move);
    } catch (...) {
        // Leave no half scan behind: no samples, the move's answer collected, motors free.
        // The controller takes no command but queries until the head has stopped, so the
        // hold is released only after the wait. The scan's own failure is the one to report.
        samplePositions_.clear();
        Utilities::Tools::BestEffort([] { q5SpectraGuard emptySamples(false, true); });
        Utilities::Tools::BestEffort([&] {
            if (!ended)
                motors->MoveEnd(move);
        });
        Utilities::Tools::BestEffort([&] { motors->HoldPosition(false); });
        throw;
    }
    Q5_CATCH()
}

uint32_t q5TableScanHandle::GetScanCharacteristics(q5TableComCommand* runningMove) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableScanHandle::GetScanCharacteristics")
    const float integrationTime =
        lexical_cast<float>(q5Bridge::Instance().Q5_GetOption("IntegrationTime"));
    samplePeriod_ = integrationTime * 1000.0;
    if (samplePeriod_ == 0.0)
        throw ScanException("Integration time in q5 is 0.", Q5_HERE());
    connection_->GetInfo()->GetRampData(rampA_, rampB_, rampC_, runningMove);
    const double count = double(uint32_t(rampA_ + rampB_) + scanDelay_) / samplePeriod_;
    // A negative or vanishing period would give no count that a counted scan can take.
    if (!(count >= 0.0 && count <= double(std::numeric_limits<uint32_t>::max() - 10)))
        throw ScanException("Integration time in q5 is invalid.", Q5_HERE());
    return static_cast<uint32_t>(count);
    Q5_CATCH()
}

void q5TableScanHandle::CorrectSamples(uint8_t mode) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableScanHandle::CorrectSamples")
    switch (mode) {
    case 0:
        break;
    case 1:
        SetPositionsInQ5SDK({});
        break;
    case 2:
        SetPositionsInQ5SDK(CalculatePatchPositionVector(CountedScanLength(sampleCount_)));
        break;
    default:
        throw ResourceException("No patch recognition specified.", Q5_HERE());
    }
    Q5_CATCH()
}

std::vector<uint16_t> q5TableScanHandle::CalculatePatchPositionVector(uint32_t count) const {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableScanHandle::CalculatePatchPositionVector")
    // Uniform acceleration to the top speed v until t1, cruising until t2, then braking at
    // the same rate; the braking formula runs on past the stop unclamped, as the
    // instrument's recognition expects.
    double t1 = rampA_ * 0.001;
    if (t1 == 0.0)
        t1 = 1e-12;
    const double t2 = rampB_ * 0.001;
    const double v = rampC_ * 10.0;
    std::vector<uint16_t> positions(count);
    for (uint32_t i = 0; i < count; ++i) {
        const double t = i * samplePeriod_ * 0.001;
        if (std::isnan(t))
            throw ScanException("invalid ramp data for position vector calculation.", Q5_HERE());
        double distance;
        if (t <= t1)
            distance = ((t / t1) * t) * v * 0.5;
        else if (t <= t2)
            distance = (t - t1 * 0.5) * v;
        else
            distance = (t * v - v * t1 * 0.5) - ((t - t2) * (t - t2) / t1) * v * 0.5;
        // The low 16 bits of the truncated distance, two's complement for negatives.
        double low = std::fmod(std::trunc(distance), 65536.0);
        if (low < 0.0)
            low += 65536.0;
        positions[i] = static_cast<uint16_t>(low);
    }
    return positions;
    Q5_CATCH()
}

void q5TableScanHandle::SetPositionsInQ5SDK(const std::vector<uint16_t>& positions) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableScanHandle::SetPositionsInQ5SDK")
    std::vector<uint16_t> array(positions);
    OstrelPositionsRecord record{array.data(), static_cast<int32_t>(array.size())};
    q5Bridge::Instance().Q5_Private(5, &record);
    Q5_CATCH()
}

void q5TableScanHandle::SetPatchRecognitionInQ5SDK(bool on) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableScanHandle::SetPatchRecognitionInQ5SDK")
    q5Bridge::Instance().Q5_SetOption("Recognition", on ? "yes" : "no");
    Q5_CATCH()
}

void q5TableScanHandle::SetScanCharacteristics(uint32_t rampA, uint32_t rampB, uint16_t rampC,
                                               double samplePeriod) {
    rampA_ = rampA;
    rampB_ = rampB;
    rampC_ = rampC;
    samplePeriod_ = samplePeriod;
}

} // namespace Varneth::DeviceDriver::Q5T
