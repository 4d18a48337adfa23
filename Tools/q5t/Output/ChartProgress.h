// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Reading/ReadListener.h"
#include "Output/Progress.h"
#include "Output/ReadClock.h"

#include <optional>
#include <ostream>
#include <vector>

namespace Varneth::Tools::q5t {

/// What a read of a chart (or a calibration) tells q5t's user: the progress line, and the
/// failures and warnings of strips and the calibrations tried again as lines of their own on
/// the error output. It keeps which strips the
/// measurement file holds, for the hint after a read that stops.
///
/// Given a clock, it times the read from its making: the progress line of each strip adds the
/// time so far and, from the second strip on, an estimate of what is left ("reading strip M
/// (13 of 16), 3 min 5 s elapsed, about 42 s left").
class ChartProgress : public Charts::ReadListener {
public:
    ChartProgress(q5t::Progress& progress, std::ostream& err) : progress_(progress), err_(err) {}
    /// `clock` must outlive the listener.
    ChartProgress(q5t::Progress& progress, std::ostream& err, const ReadClock& clock)
        : progress_(progress), err_(err), clock_(&clock), start_(clock.Seconds()) {}

    void Progress(const Charts::ReadEvent& event) override;
    void StripsKept(const std::vector<bool>& kept) override { kept_ = kept; }

    /// The strips the measurement file holds, once the read has told.
    const std::optional<std::vector<bool>>& Kept() const { return kept_; }
    /// Seconds since the listener was made, by its clock (0 without one).
    double Elapsed() const { return clock_ ? clock_->Seconds() - start_ : 0.0; }

private:
    /// What the progress line of a strip adds about the time: "" without a clock.
    std::string Timing(const Charts::ReadEvent& event);

    q5t::Progress& progress_;
    std::ostream& err_;
    std::optional<std::vector<bool>> kept_;
    const ReadClock* clock_ = nullptr;
    double start_ = 0.0;
    /// When the first strip's scan began; negative before.
    double stripsStart_ = -1.0;
};

} // namespace Varneth::Tools::q5t
