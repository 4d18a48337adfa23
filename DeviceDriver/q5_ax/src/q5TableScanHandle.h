// SPDX-License-Identifier: MIT
#pragma once
#include "Communication/q5TableComManager.h"
#include "Position.h"
#include "Utilities/Tools/SmartPointer.h"

#include <cstdint>
#include <vector>

namespace Varneth::DeviceDriver::Q5T {

/// Runs one scan along a row of patches: moves the head to the start, starts the move to
/// the end, works out how many samples the move lasts and where along it each is taken,
/// hands those positions to the instrument SDK, triggers the counted scan while the head
/// travels and waits for the move to end. Positions are in table units. The samples stay
/// in the instrument SDK.
class q5TableScanHandle {
public:
    explicit q5TableScanHandle(
        Utilities::Tools::SmartPointer<Communication::q5TableComManager> connection);
    ~q5TableScanHandle();
    q5TableScanHandle(const q5TableScanHandle&) = delete;
    q5TableScanHandle& operator=(const q5TableScanHandle&) = delete;

    /// Set by the table before each scan: the delay the head waits at the end (ms), and the
    /// recognition mode (0 none, 1 without positions, 2 with computed positions).
    void SetScanDelay(uint16_t delay) { scanDelay_ = delay; }
    void SetRecognitionMode(uint8_t mode) { recognitionMode_ = mode; }
    uint16_t GetScanDelay() const { return scanDelay_; }
    uint8_t GetRecognitionMode() const { return recognitionMode_; }

    /// Resets what the previous scan measured, then runs the whole scan. A failure after
    /// the move to the end was started leaves the instrument SDK without samples, the hold
    /// released and the move waited for. Speeds are the properties' values, checked by the
    /// motor commands as they are.
    void Scan(const Position& start, const Position& end, bool visor, int32_t moveSpeed,
              int32_t scanSpeed);
    /// Returns when the head has arrived.
    void MoveToStartPosition(const Position& start, bool visor, int32_t moveSpeed);
    /// A move to the end that the controller ends at once with an error (a target off the
    /// table) fails as soon as its answer is in, before anything is measured.
    void InternalScan(const Position& end, bool visor, int32_t scanSpeed);
    /// Reads the instrument's sample period and the table's ramp data; the number of samples
    /// that the move and the end delay last. ScanException "Integration time in q5 is 0."
    /// An error answer to `runningMove` (the move under way) that arrives meanwhile is kept
    /// in it.
    uint32_t GetScanCharacteristics(Communication::q5TableComCommand* runningMove = nullptr);
    /// Hands the instrument SDK what recognition `mode` needs; ResourceException
    /// "No patch recognition specified." for a mode other than 0 to 2.
    void CorrectSamples(uint8_t mode);
    /// Distance from the start (low 16 bits, table units) of each of `count` samples, by the
    /// ramp data and sample period last read.
    std::vector<uint16_t> CalculatePatchPositionVector(uint32_t count) const;
    void SetPositionsInQ5SDK(const std::vector<uint16_t>& positions);
    void SetPatchRecognitionInQ5SDK(bool on);

    /// What GetScanCharacteristics measured (ramp A, B in ms, ramp C the speed; the
    /// sample period in ms); settable so the position computation can be checked alone.
    void SetScanCharacteristics(uint32_t rampA, uint32_t rampB, uint16_t rampC,
                                double samplePeriod);
    uint32_t GetSampleCount() const { return sampleCount_; }
    /// Where each sample of the last counted scan was taken, by the ramp data (as
    /// CalculatePatchPositionVector gives them), in every recognition mode; empty before a
    /// scan has triggered its samples and after a scan that failed.
    const std::vector<uint16_t>& GetSamplePositions() const { return samplePositions_; }

    /// The next multiple of ten above `count`: how many samples a counted scan is asked for.
    static uint32_t CountedScanLength(uint32_t count) { return count - count % 10 + 10; }

private:
    uint16_t scanDelay_ = 0;
    uint8_t recognitionMode_ = 2;
    Position start_{0.0, 0.0, Position::Millimetre, 0.0};
    Position end_{0.0, 0.0, Position::Millimetre, 0.0};
    uint32_t rampA_ = 0;
    uint32_t rampB_ = 0;
    uint16_t rampC_ = 0;
    double samplePeriod_ = 0.0;
    uint32_t sampleCount_ = 0;
    std::vector<uint16_t> samplePositions_;
    Utilities::Tools::SmartPointer<Communication::q5TableComManager> connection_;
};

} // namespace Varneth::DeviceDriver::Q5T
