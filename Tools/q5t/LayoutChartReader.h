// SPDX-License-Identifier: MIT
#pragma once
#include "ChartLayout.h"
#include "ChartPlacement.h"
#include "MeasurementFile.h"
#include "Progress.h"
#include "StripCheck.h"
#include "TableCommands.h"

#include <optional>
#include <string>

namespace Varneth::Tools::q5t {

/// Reads a chart laid out by q5t layout, strip by strip along its placement on the table,
/// into a measurement file. Each strip is one scan from a quarter patch inside its first
/// patch to a quarter patch inside its last, the strips in turn from either end so that
/// the head does not travel back; a strip whose patch count is off (or, with `strict`, that
/// fails the strip check) is read again up to `retries` times before the read stops.
/// After every strip the file holds every strip read so far.
class LayoutChartReader {
public:
    struct Settings {
        std::string layoutPath;
        std::string out;
        std::string placementPath;                   ///< or
        std::optional<std::array<Point, 3>> corners; ///< the teaching patches on the table
        bool calibrate = true;
        int retries = 2;
        std::string reference; ///< expected colours instead of the layout's
        bool strict = false;
        /// Mean dE00 of a strip from its expected colours above which it is suspect. A target
        /// generator's expected colours are its guess at the printer, often 10 to 20 off;
        /// a strip read one patch off is further still, since neighbours differ clearly.
        double checkLimit = 25.0;
        bool resume = false;
        bool force = false;
    };

    LayoutChartReader(CommandContext& context, Settings settings)
        : context_(context), settings_(std::move(settings)) {}

    /// Throws HostError (ExitTableFailure) when a strip cannot be read within the retries,
    /// (ExitHostFailure) for files, CallError when a call fails, Interrupted for an
    /// interrupt; in every case the file keeps the strips read before.
    void Run();

private:
    /// Refuses to overwrite a complete read or a partial one unasked; returns what a
    /// resumed read starts with (all of the chart when the file is complete).
    ChartMeasurements Existing(const ChartLayout& layout, MeasurementConditions& conditions);
    void CheckTravel(const ChartLayout& layout, const ChartPlacement& placement);
    /// One scan of a strip: the patches in the strip's order. Fails (a text) when the
    /// instrument recognised another number of patches, or the check refuses the strip.
    std::optional<std::string> ReadStrip(const ChartLayout& layout, const ChartPlacement& placement,
                                         int strip, const StripCheck& check,
                                         ChartMeasurements& measured, Progress& progress);

    CommandContext& context_;
    Settings settings_;
};

} // namespace Varneth::Tools::q5t
