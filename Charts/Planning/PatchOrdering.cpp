// SPDX-License-Identifier: MIT
#include "Charts/Planning/PatchOrdering.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace Varneth::Charts {

PatchOrdering::Result PatchOrdering::Order(const std::vector<Colour>& colours,
                                           const std::vector<Colour>& spacerColours,
                                           int stripPatches, double minimum) {
    const std::size_t count = colours.size();
    // How many of the patches still waiting are too close to each one.
    std::vector<int> crowding(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = i + 1; j < count; ++j) {
            if (DeltaE00(colours[i], colours[j]) < minimum) {
                ++crowding[i];
                ++crowding[j];
            }
        }
    }
    std::vector<bool> placed(count, false);
    std::size_t left = count;

    Result result;
    std::vector<Colour> printed; // the colour at each place so far
    result.smallestDifference = std::numeric_limits<double>::max();
    while (left > 0) {
        const std::size_t place = printed.size();
        const int index = static_cast<int>(place % static_cast<std::size_t>(stripPatches));
        std::vector<const Colour*> neighbours;
        if (index > 0) {
            neighbours.push_back(&printed[place - 1]);
        }
        if (place >= static_cast<std::size_t>(stripPatches)) {
            neighbours.push_back(&printed[place - stripPatches]);
        }
        const auto nearest = [&neighbours](const Colour& colour) {
            double smallest = std::numeric_limits<double>::max();
            for (const Colour* neighbour : neighbours) {
                smallest = std::min(smallest, DeltaE00(colour, *neighbour));
            }
            return smallest;
        };

        std::optional<std::size_t> best;
        double bestDistance = 0.0;
        for (std::size_t i = 0; i < count; ++i) {
            if (placed[i]) {
                continue;
            }
            const double distance = nearest(colours[i]);
            if (distance >= minimum && (!best || crowding[i] > crowding[*best])) {
                best = i;
                bestDistance = distance;
            }
        }
        const bool afterSpacer = !result.places.empty() && result.places.back().patch < 0;
        if (!best && afterSpacer) {
            // Not even a spacer makes room (the minimum asks too much): the patch that
            // comes closest, rather than spacers without end.
            for (std::size_t i = 0; i < count; ++i) {
                const double distance = placed[i] ? -1.0 : nearest(colours[i]);
                if (!placed[i] && (!best || distance > bestDistance)) {
                    best = i;
                    bestDistance = distance;
                }
            }
        }

        Place chosen;
        if (best) {
            chosen.patch = static_cast<int>(*best);
            placed[*best] = true;
            --left;
            for (std::size_t j = 0; j < count; ++j) {
                if (!placed[j] && DeltaE00(colours[*best], colours[j]) < minimum) {
                    --crowding[j];
                }
            }
            printed.push_back(colours[*best]);
        } else {
            // No patch fits here: the spacer that keeps its neighbours apart best and lets
            // the most waiting patches follow it.
            int bestSpacer = 0;
            double bestScore = -1.0;
            for (std::size_t s = 0; s < spacerColours.size(); ++s) {
                const double distance = nearest(spacerColours[s]);
                int followers = 0;
                for (std::size_t i = 0; i < count; ++i) {
                    followers += !placed[i] && DeltaE00(spacerColours[s], colours[i]) >= minimum;
                }
                const double score = std::min(distance, minimum) * double(count + 1) + followers;
                if (score > bestScore) {
                    bestScore = score;
                    bestSpacer = static_cast<int>(s);
                    bestDistance = distance;
                }
            }
            chosen.spacer = bestSpacer;
            ++result.spacers;
            printed.push_back(spacerColours[bestSpacer]);
        }
        if (!neighbours.empty()) {
            result.smallestDifference = std::min(result.smallestDifference, bestDistance);
        }
        result.places.push_back(chosen);
    }
    return result;
}

} // namespace Varneth::Charts
