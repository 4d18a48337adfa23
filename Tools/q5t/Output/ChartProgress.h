// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Reading/ReadListener.h"
#include "Output/Progress.h"

#include <optional>
#include <ostream>
#include <vector>

namespace Varneth::Tools::q5t {

/// What a read of a chart (or a calibration) tells q5t's user: the progress line, and the
/// failures and warnings of strips and the calibrations tried again as lines of their own on
/// the error output. It keeps which strips the
/// measurement file holds, for the hint after a read that stops.
class ChartProgress : public Charts::ReadListener {
public:
    ChartProgress(q5t::Progress& progress, std::ostream& err) : progress_(progress), err_(err) {}

    void Progress(const Charts::ReadEvent& event) override;
    void StripsKept(const std::vector<bool>& kept) override { kept_ = kept; }

    /// The strips the measurement file holds, once the read has told.
    const std::optional<std::vector<bool>>& Kept() const { return kept_; }

private:
    q5t::Progress& progress_;
    std::ostream& err_;
    std::optional<std::vector<bool>> kept_;
};

} // namespace Varneth::Tools::q5t
