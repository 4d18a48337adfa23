// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Reading/ReadListener.h"
#include "Charts/Table/TableSession.h"

#include <optional>
#include <string>

namespace Varneth::Charts {

/// Calibration on the white tile that tries again after a failed dirt check. The driver's
/// check compares two single readings of the tile 1 mm apart, so an instrument whose
/// readings scatter by a good part of the check's threshold fails it now and then on a clean
/// tile (at a repeatability of 0.1 dE about one calibration in ten). A failed dirt check is
/// therefore tried again DirtRetries times; every other failure is raised at once, as the
/// session raises it.
class WhiteTileCalibration {
public:
    /// Calibrations after the first that a failed dirt check is given.
    static constexpr int DirtRetries = 2;

    /// `session` must outlive the calibration.
    explicit WhiteTileCalibration(TableSession& session) : session_(session) {}

    /// Homes the head and calibrates (TableSession::Calibrate), again after a failed dirt
    /// check, telling `listener` as a read of a chart does: Calibrating ("calibrating on the
    /// white tile ..."), Calibrating again with `attempt` 1 and 2 and a text that says why
    /// ("the dirt check failed (...): calibrating again (2 of 3)"), Calibrated. After the
    /// last failed dirt check the session raises the failure with its meaning
    /// (TableCall::meaning): the tile reads differently at two places by more than the
    /// threshold, with the dE measured and the threshold where the driver gives them.
    void Run(ReadListener& listener);

    /// Whether `call` is a calibration that failed its dirt check.
    static bool IsDirtCheck(const TableCall& call);

private:
    /// The last dirt check's dE (table property 5045) and the threshold (5044), each where
    /// the driver gives it.
    struct DirtCheck {
        std::optional<double> measured;
        std::optional<double> threshold;
    };
    DirtCheck ReadDirtCheck();
    static std::string Difference(const DirtCheck& check);
    static std::string Meaning(const DirtCheck& check, int calibrations);

    TableSession& session_;
};

} // namespace Varneth::Charts
