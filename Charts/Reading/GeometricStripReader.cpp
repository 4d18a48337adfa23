// SPDX-License-Identifier: MIT
#include "Charts/Reading/GeometricStripReader.h"

#include "Charts/Model/NumberText.h"
#include "Charts/Table/TableUnits.h"

#include <algorithm>
#include <cmath>

namespace Varneth::Charts {

namespace {

// Table units per millimetre: Q5TScanSamplePositions counts in them.
const double UnitsPerMm = 1.0 / FromTableUnits(1.0, Unit::Millimetre);
// The delays tried, in readings: from none (the instrument never measures before the head
// moves) to this share of the scan, in steps of a quarter reading.
constexpr double EarliestDelay = 0.0;
constexpr double LatestDelayShare = 0.25;
constexpr double DelayStep = 0.25;
// What a middle half short of readings costs a delay tried: more than any mix of colours.
constexpr double ShortPenalty = 1e6;
// A delay counts as good when its cost lies this close to the best one's (CIELAB squared:
// a neighbour's reading mixed in costs far more, an instrument's noise far less).
constexpr double CostSlack = 1.0;
constexpr double CostShare = 0.5;

// Neighbouring patches this far apart (dE00) show where the one ends and the other starts:
// well above an instrument's noise, below any contrast a layout keeps between neighbours.
constexpr double EdgeContrast = 5.0;

// Where the head was at reading `index` + `delay`: on the ramp's positions, from `start`
// (clamped to the scan, and never back, since the ramp's braking runs on past the stop).
class RampPath {
public:
    RampPath(const std::vector<double>& positions, double length) : along_(positions.size()) {
        double last = 0.0;
        for (std::size_t i = 0; i < positions.size(); ++i) {
            last = std::clamp(std::max(last, positions[i]), 0.0, length);
            along_[i] = last;
        }
        length_ = length;
    }
    double At(double index) const {
        if (along_.empty() || index <= 0.0) {
            return along_.empty() || index < 0.0 ? 0.0 : along_.front();
        }
        const double last = static_cast<double>(along_.size() - 1);
        if (index >= last) {
            // Past the last reading the ramp says, the head rests at the end.
            return index > last ? length_ : along_.back();
        }
        const auto low = static_cast<std::size_t>(index);
        const double share = index - static_cast<double>(low);
        return along_[low] + (along_[low + 1] - along_[low]) * share;
    }

private:
    std::vector<double> along_;
    double length_ = 0.0;
};

// Which patch's middle half holds the point `x`, or -1.
int PatchAt(const std::vector<double>& centres, double halfWindow, double x) {
    const auto above = std::lower_bound(centres.begin(), centres.end(), x);
    for (auto it : {above, above == centres.begin() ? above : above - 1}) {
        if (it != centres.end() && std::fabs(*it - x) <= halfWindow) {
            return static_cast<int>(it - centres.begin());
        }
    }
    return -1;
}

// The readings of each patch's middle half, taken with `delay`.
std::vector<std::vector<std::size_t>> Assign(const RampPath& path, std::size_t readings,
                                             const std::vector<double>& centres, double halfWindow,
                                             double delay) {
    std::vector<std::vector<std::size_t>> patches(centres.size());
    for (std::size_t i = 0; i < readings; ++i) {
        const int patch = PatchAt(centres, halfWindow, path.At(static_cast<double>(i) + delay));
        if (patch >= 0) {
            patches[static_cast<std::size_t>(patch)].push_back(i);
        }
    }
    return patches;
}

// How badly `delay` cuts: the CIELAB variance of each middle half, summed.
double Cost(const RampPath& path, const std::vector<MeasuredPatch>& samples,
            const std::vector<double>& centres, double halfWindow, double delay) {
    double cost = 0.0;
    for (const std::vector<std::size_t>& patch :
         Assign(path, samples.size(), centres, halfWindow, delay)) {
        if (static_cast<int>(patch.size()) < GeometricStripReader::MinimumSamples) {
            cost += ShortPenalty;
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            double sum = 0.0, squares = 0.0;
            for (std::size_t i : patch) {
                sum += samples[i].lab[c];
                squares += samples[i].lab[c] * samples[i].lab[c];
            }
            const double n = static_cast<double>(patch.size());
            cost += std::max(0.0, squares / n - (sum / n) * (sum / n));
        }
    }
    return cost;
}

// The delay to cut with: the middle of the earliest run of good delays; `width` is how long
// that run is, in readings. A delay longer by a patch's travel fits as well (every middle
// half then reads its neighbour's patch, evenly), but the instrument's delay is a few
// exchanges, far shorter: the earliest run is the one.
double FindDelay(const RampPath& path, const std::vector<MeasuredPatch>& samples,
                 const std::vector<double>& centres, double halfWindow, double& width) {
    std::vector<double> delays, costs;
    const double latest = LatestDelayShare * static_cast<double>(samples.size());
    for (double delay = EarliestDelay; delay <= latest; delay += DelayStep) {
        delays.push_back(delay);
        costs.push_back(Cost(path, samples, centres, halfWindow, delay));
    }
    const std::size_t best =
        static_cast<std::size_t>(std::min_element(costs.begin(), costs.end()) - costs.begin());
    const double good = costs[best] + std::max(CostSlack, CostShare * costs[best]);
    std::size_t first = 0;
    while (costs[first] > good) {
        ++first;
    }
    std::size_t last = first;
    while (last + 1 < costs.size() && costs[last + 1] <= good) {
        ++last;
    }
    width = delays[last] - delays[first];
    return (delays[first] + delays[last]) / 2.0;
}

} // namespace

GeometricStripReader::Cutting GeometricStripReader::Cut(const std::vector<MeasuredPatch>& samples,
                                                        const std::vector<double>& positions,
                                                        double length,
                                                        const std::vector<double>& centres,
                                                        double halfWindow) {
    const RampPath path(positions, length);
    double width = 0.0;
    const double delay =
        samples.empty() ? 0.0 : FindDelay(path, samples, centres, halfWindow, width);
    Cutting cutting;
    std::vector<Patch>& patches = cutting.patches;
    patches.resize(centres.size());
    const std::vector<std::vector<std::size_t>> readings =
        Assign(path, samples.size(), centres, halfWindow, delay);
    for (std::size_t p = 0; p < patches.size(); ++p) {
        Patch& patch = patches[p];
        const std::vector<std::size_t>& mine = readings[p];
        patch.samples = static_cast<int>(mine.size());
        if (patch.samples < MinimumSamples) {
            continue;
        }
        // XYZ is linear in the spectrum: the mean of the readings' XYZ is the XYZ of their
        // mean spectrum, as the instrument would give it for that spectrum.
        Colour xyz{};
        for (std::size_t i : mine) {
            const Colour one = XyzFromLab(samples[i].lab);
            for (int c = 0; c < 3; ++c) {
                xyz[c] += one[c] / patch.samples;
            }
            for (int band = 0; band < SpectralBands; ++band) {
                patch.spectrum[band] += samples[i].spectrum[band] / patch.samples;
            }
        }
        patch.lab = LabFromXyz(xyz);
        double squares = 0.0;
        for (std::size_t i : mine) {
            const double difference = DeltaE00(samples[i].lab, patch.lab);
            squares += difference * difference;
        }
        patch.spread = std::sqrt(squares / patch.samples);
    }
    // Cut right, a middle half lies within its patch for some half a patch's readings of
    // delay, the readings of a middle half being half a patch's: readings that fit any delay
    // twice that long do not show where the patches lie.
    double cut = 0.0;
    for (const Patch& patch : patches) {
        cut += patch.samples;
    }
    const double perPatch = patches.empty() ? 0.0 : 2.0 * cut / static_cast<double>(patches.size());
    // And they must change somewhere along the strip: the edge of a patch is what fixes
    // the delay. A strip of one patch has none, and needs none.
    bool edge = patches.size() < 2;
    for (std::size_t p = 1; p < patches.size(); ++p) {
        edge = edge ||
               (patches[p - 1].samples >= MinimumSamples && patches[p].samples >= MinimumSamples &&
                DeltaE00(patches[p - 1].lab, patches[p].lab) > EdgeContrast);
    }
    cutting.located = !samples.empty() && width <= 2.0 * perPatch && edge;
    return cutting;
}

GeometricStripReader::Result GeometricStripReader::Read(int strip, bool backwards) {
    const std::vector<const ChartPatch*> patches = layout_.Strip(strip);
    const ScanLine scan = layout_.StripScan(strip);
    const Point left = placement_.ToTable(scan.start);
    const Point right = placement_.ToTable(scan.end);
    const Point from = backwards ? right : left;
    const Point to = backwards ? left : right;
    const TableSession::ScanSamples read = session_.ScanWithoutRecognition(from, to);

    // The patch centres along the scan, in the scan's order, in the positions' unit.
    const double lengthMm = std::hypot(to.x - from.x, to.y - from.y);
    const double ux = lengthMm > 0.0 ? (to.x - from.x) / lengthMm : 0.0;
    const double uy = lengthMm > 0.0 ? (to.y - from.y) / lengthMm : 0.0;
    std::vector<double> centres;
    for (const ChartPatch* patch : patches) {
        const Point at = placement_.ToTable(layout_.Centre(*patch));
        centres.push_back(((at.x - from.x) * ux + (at.y - from.y) * uy) * UnitsPerMm);
    }
    if (backwards) {
        std::reverse(centres.begin(), centres.end());
    }
    const double halfWindow =
        layout_.Geometry().patchWidth * placement_.ScaleAlong() / 4.0 * UnitsPerMm;
    Result result;
    Cutting cutting = Cut(read.samples, read.positions, lengthMm * UnitsPerMm, centres, halfWindow);
    result.patches = std::move(cutting.patches);
    if (backwards) {
        std::reverse(result.patches.begin(), result.patches.end());
    }

    const std::string name = "strip " + ChartLayout::StripName(strip) + " by geometry";
    // Too few readings first: with them no delay can be found either.
    for (std::size_t i = 0; i < patches.size(); ++i) {
        const int samples = result.patches[i].samples;
        if (samples < MinimumSamples) {
            result.failure = name + ": patch " + patches[i]->Location() + " has " +
                             CountOf(static_cast<std::size_t>(samples), "reading", "readings") +
                             " in its middle half (" + std::to_string(MinimumSamples) +
                             " needed): scan more slowly";
            return result;
        }
    }
    if (!cutting.located) {
        result.failure = name + ": its readings do not show where its patches lie (they change too "
                                "little along the strip): is the instrument over the strip?";
        return result;
    }
    double sum = 0.0;
    for (std::size_t i = 0; i < patches.size(); ++i) {
        const Patch& patch = result.patches[i];
        const std::string location = patches[i]->Location();
        if (patch.spread > SpreadLimit) {
            result.failure = name + ": the readings of patch " + location + " spread " +
                             FormatFixed(patch.spread, 2) + " dE00 (at most " +
                             FormatFixed(SpreadLimit, 1) +
                             "): it does not lie where the placement says, or is not even";
            return result;
        }
        sum += patch.spread;
        result.maxSpread = std::max(result.maxSpread, patch.spread);
    }
    result.meanSpread = patches.empty() ? 0.0 : sum / static_cast<double>(patches.size());
    return result;
}

} // namespace Varneth::Charts
