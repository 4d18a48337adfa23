// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Model/ChartLayout.h"
#include "Charts/Model/ChartPlacement.h"
#include "Charts/Model/Colour.h"
#include "Charts/Model/MeasuredPatch.h"
#include "Charts/Table/TableSession.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace Varneth::Charts {

/// Reads a strip without the instrument's recognition, for a strip whose patches the
/// recognition miscounts (light patches that noise splits, equal neighbours it joins): one
/// scan along the strip with every reading kept, each with where the table's ramp says it
/// was taken, cut by the layout's geometry through the placement. Each patch is the mean of
/// the readings in the middle half of its length along the strip; how far those readings
/// spread is the patch's quality figure.
///
/// The ramp's positions count from the start of the move, and the instrument starts
/// measuring a few exchanges later, so the head is further on than they say by a time the
/// host cannot know beforehand. The cut finds it from the readings themselves: of the
/// earliest run of delays that leave every middle half within one colour, it takes the
/// middle one (a delay longer by a patch's travel fits too, each middle half reading the
/// next patch; the instrument's delay is far shorter).
class GeometricStripReader {
public:
    /// A patch's middle half must hold this many readings at least.
    static constexpr int MinimumSamples = 4;
    /// The readings of a patch may spread this much (root mean square dE00 from their mean)
    /// at most: far more than an instrument's noise, less than a neighbour's colour mixed in.
    static constexpr double SpreadLimit = 2.0;

    /// One patch cut from the readings: the mean of its readings (the spectrum averaged, the
    /// colour that of the averaged XYZ, so both agree as the instrument's own do), their
    /// spread and number.
    struct Patch {
        Colour lab{};
        std::array<double, SpectralBands> spectrum{};
        double spread = 0.0; ///< root mean square dE00 of the readings from `lab`
        int samples = 0;
    };
    /// What a strip read so came to: its patches in the strip's order, or why it cannot be
    /// kept.
    struct Result {
        std::vector<Patch> patches;
        std::optional<std::string> failure;
        double meanSpread = 0.0;
        double maxSpread = 0.0;
    };

    /// What the cut alone comes to: the patches in the centres' order (those with too few
    /// readings have `samples` below MinimumSamples and no colour), and whether the readings
    /// showed where the patches lie: readings that fit far more delays than a patch's worth,
    /// as those of a head over even paper or of an instrument out of the head do, do not.
    struct Cutting {
        std::vector<Patch> patches;
        bool located = false;
    };
    /// The cut alone: `samples` in the order they were taken, `positions` where the ramp puts
    /// each (any length unit from the scan's start, as Q5TScanSamplePositions gives them),
    /// the scan `length`, the patch `centres` along the scan in the same unit (rising), and
    /// half the length of a middle half.
    static Cutting Cut(const std::vector<MeasuredPatch>& samples,
                       const std::vector<double>& positions, double length,
                       const std::vector<double>& centres, double halfWindow);

    /// `session`, `layout` and `placement` must outlive the reader.
    GeometricStripReader(TableSession& session, const ChartLayout& layout,
                         const ChartPlacement& placement)
        : session_(session), layout_(layout), placement_(placement) {}

    /// Scans `strip` (from its far end when `backwards`) without recognition and cuts it.
    /// Readings that do not show where the patches lie, or a patch with fewer than
    /// MinimumSamples readings or spread above SpreadLimit, fail the strip (`failure` says
    /// why). Throws what the session raises.
    Result Read(int strip, bool backwards);

private:
    TableSession& session_;
    const ChartLayout& layout_;
    const ChartPlacement& placement_;
};

} // namespace Varneth::Charts
