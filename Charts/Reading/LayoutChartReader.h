// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Files/MeasurementFile.h"
#include "Charts/Model/ChartLayout.h"
#include "Charts/Model/ChartPlacement.h"
#include "Charts/Reading/ReadListener.h"
#include "Charts/Reading/StripCheck.h"
#include "Charts/Table/TableSession.h"

#include <optional>
#include <string>

namespace Varneth::Charts {

/// Reads a chart laid out by the planner, strip by strip along its placement on the table,
/// into a measurement file. Each strip is one scan along its scan line (ScanLine), the
/// strips in turn from either end so that the head does not travel back; a strip whose
/// patch count is off (or, with `strict`, that fails the strip check) is read again up to
/// `retries` times before the read stops. After every strip the file holds every strip read
/// so far.
class LayoutChartReader {
public:
    struct Settings {
        std::string out;    ///< the measurement file
        std::string layout; ///< the layout's file name, for the measurement file
        bool calibrate = true;
        int retries = 2;
        /// A strip that fails the strip check is read again (and stops the read) instead of
        /// being kept with a warning.
        bool strict = false;
        /// Read only the strips the measurement file lacks.
        bool resume = false;
        /// Read the whole chart over a measurement file that is there.
        bool force = false;
    };
    /// What the read came to.
    struct Result {
        std::size_t patches = 0;  ///< measured patches the file holds
        int strips = 0;           ///< the chart's strips
        bool resumed = false;     ///< it went on from a measurement file
        bool nothingRead = false; ///< the file held the whole chart already: nothing moved
    };

    /// `session`, the layout, placement and check and `listener` must outlive the reader.
    LayoutChartReader(TableSession& session, const ChartLayout& layout,
                      const ChartPlacement& placement, const StripCheck& check, Settings settings,
                      ReadListener& listener)
        : session_(session), layout_(layout), placement_(placement), check_(check),
          settings_(std::move(settings)), listener_(listener) {}

    /// Throws ChartError: (Kind::OutputComplete, OutputPartial, OutputUnusable) for a
    /// measurement file that is there and is not to be resumed, (Kind::Placement) for a strip
    /// out of the table's reach, (Kind::Reading) when a strip cannot be read within the
    /// retries, (Kind::CannotWrite) for the file; and what the session raises when a call
    /// fails or the caller interrupts. In every case the file keeps the strips read before.
    Result Run();

private:
    /// Refuses to overwrite a complete read or a partial one unasked; returns what a
    /// resumed read starts with (all of the chart when the file is complete).
    ChartMeasurements Existing(MeasurementConditions& conditions);
    void CheckTravel();
    /// One scan of a strip: the patches in the strip's order. Fails (a text) when the
    /// instrument recognised another number of patches, or the check refuses the strip.
    std::optional<std::string> ReadStrip(int strip, ChartMeasurements& measured);

    TableSession& session_;
    const ChartLayout& layout_;
    const ChartPlacement& placement_;
    const StripCheck& check_;
    Settings settings_;
    ReadListener& listener_;
};

} // namespace Varneth::Charts
