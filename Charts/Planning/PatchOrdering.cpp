// SPDX-License-Identifier: MIT
#include "Charts/Planning/PatchOrdering.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

namespace Varneth::Charts {

namespace {

// How often the progress is told, in places.
constexpr std::size_t ProgressEvery = 1024;
// How many patches of each group the first look for one that fits tries.
constexpr std::size_t GroupTries = 4;

// The patches in groups, each group with the groups whose patches are too close to its
// own: how crowded a waiting patch is is how many patches wait in its group's neighbours.
struct Crowding {
    std::vector<int> groupOf;              ///< per patch
    std::vector<std::vector<int>> near;    ///< per group, itself included
    std::vector<std::vector<int>> members; ///< per group, in the target's order
};

// One group per patch, its neighbours the patches too close to it, pair by pair.
Crowding CountCrowding(const std::vector<Colour>& colours, double minimum) {
    const std::size_t count = colours.size();
    Crowding crowding;
    crowding.near.assign(count, {});
    crowding.members.assign(count, {});
    for (std::size_t i = 0; i < count; ++i) {
        crowding.groupOf.push_back(static_cast<int>(i));
        crowding.members[i].push_back(static_cast<int>(i));
        crowding.near[i].push_back(static_cast<int>(i));
    }
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = i + 1; j < count; ++j) {
            if (DeltaE00(colours[i], colours[j]) < minimum) {
                crowding.near[i].push_back(static_cast<int>(j));
                crowding.near[j].push_back(static_cast<int>(i));
            }
        }
    }
    return crowding;
}

// The cells `minimum` wide of a grid over lightness and the chroma compressed as CIEDE2000
// weighs it (along the hue), each with the cells around it: an estimate of the above in a
// time proportional to the patches.
Crowding EstimateCrowding(const std::vector<Colour>& colours, double minimum) {
    using Cell = std::array<std::int64_t, 3>;
    const double side = minimum > 0.0 ? minimum : 1.0;
    const auto cellOf = [side](const Colour& lab) {
        const double chroma = std::hypot(lab[1], lab[2]);
        const double compressed = std::log1p(0.045 * chroma) / 0.045;
        const double hue = std::atan2(lab[2], lab[1]);
        const double at[3] = {lab[0], compressed * std::cos(hue), compressed * std::sin(hue)};
        Cell cell{};
        for (int k = 0; k < 3; ++k) {
            const double c = std::floor(at[k] / side);
            cell[k] = std::isfinite(c) ? static_cast<std::int64_t>(std::clamp(c, -1e12, 1e12)) : 0;
        }
        return cell;
    };
    const auto hash = [](const Cell& cell) {
        std::uint64_t h = 1469598103934665603ull;
        for (std::int64_t c : cell) {
            h = (h ^ static_cast<std::uint64_t>(c)) * 1099511628211ull;
        }
        return static_cast<std::size_t>(h);
    };
    std::unordered_map<Cell, int, decltype(hash)> ids(16, hash);
    std::vector<Cell> cells;
    Crowding crowding;
    for (const Colour& colour : colours) {
        const Cell cell = cellOf(colour);
        const auto [at, added] = ids.emplace(cell, static_cast<int>(cells.size()));
        if (added) {
            cells.push_back(cell);
            crowding.members.emplace_back();
        }
        crowding.groupOf.push_back(at->second);
        crowding.members[at->second].push_back(static_cast<int>(crowding.groupOf.size() - 1));
    }
    crowding.near.assign(cells.size(), {});
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (!(minimum > 0.0)) {
            crowding.near[c].push_back(static_cast<int>(c));
            continue;
        }
        for (int dl = -1; dl <= 1; ++dl) {
            for (int dx = -1; dx <= 1; ++dx) {
                for (int dy = -1; dy <= 1; ++dy) {
                    const auto found =
                        ids.find({cells[c][0] + dl, cells[c][1] + dx, cells[c][2] + dy});
                    if (found != ids.end()) {
                        crowding.near[c].push_back(found->second);
                    }
                }
            }
        }
    }
    return crowding;
}

} // namespace

PatchOrdering::Result PatchOrdering::Order(const std::vector<Colour>& colours,
                                           const std::vector<Colour>& spacerColours,
                                           int stripPatches, double minimum,
                                           const Progress& progress) {
    const std::size_t count = colours.size();
    Crowding crowding = count <= ExactCrowding ? CountCrowding(colours, minimum)
                                               : EstimateCrowding(colours, minimum);
    // Per group, how many patches wait in its neighbours; the groups with waiting patches,
    // the most crowded first, then in the target's order.
    std::vector<int> around(crowding.near.size(), 0);
    for (std::size_t g = 0; g < crowding.near.size(); ++g) {
        for (int n : crowding.near[g]) {
            around[n] += static_cast<int>(crowding.members[g].size());
        }
    }
    std::set<std::pair<int, int>> groups;
    for (std::size_t g = 0; g < crowding.members.size(); ++g) {
        groups.emplace(-around[g], static_cast<int>(g));
    }
    std::vector<char> placed(count, 0);
    // For each spacer, how many waiting patches may follow it, and how far each patch
    // lies from it (for the places after it).
    std::vector<char> mayFollow(spacerColours.size() * count, 0);
    std::vector<double> fromSpacer(spacerColours.size() * count, 0.0);
    std::vector<std::size_t> followers(spacerColours.size(), 0);
    for (std::size_t s = 0; s < spacerColours.size(); ++s) {
        for (std::size_t i = 0; i < count; ++i) {
            fromSpacer[s * count + i] = DeltaE00(colours[i], spacerColours[s]);
            if (DeltaE00(spacerColours[s], colours[i]) >= minimum) {
                mayFollow[s * count + i] = 1;
                ++followers[s];
            }
        }
    }

    Result result;
    std::vector<Colour> printed; // the colour at each place so far
    result.smallestDifference = std::numeric_limits<double>::max();
    std::size_t placedCount = 0;
    while (placedCount < count) {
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
        // The same for patch i, but as soon as it comes out below `enough` a value below
        // it only; after a spacer from the differences to the spacers already known.
        const int spacerBefore =
            index > 0 && result.places.back().patch < 0 ? result.places.back().spacer : -1;
        const auto nearestPatch = [&](std::size_t i, double enough) {
            double smallest = std::numeric_limits<double>::max();
            if (index > 0) {
                smallest = spacerBefore >= 0
                               ? fromSpacer[static_cast<std::size_t>(spacerBefore) * count + i]
                               : DeltaE00(colours[i], printed[place - 1]);
                if (smallest < enough) {
                    return smallest;
                }
            }
            if (place >= static_cast<std::size_t>(stripPatches)) {
                smallest = std::min(smallest, DeltaE00(colours[i], printed[place - stripPatches]));
            }
            return smallest;
        };

        // The first waiting patch that fits is the most crowded one that does. The patches
        // of a group lie close together, so when the first few of a group do not fit the
        // rest are unlikely to: a first look tries only those of each group, and only when
        // it finds none does a second look try every patch.
        std::optional<std::size_t> best;
        double bestDistance = 0.0;
        for (std::size_t tries : {GroupTries, count}) {
            for (const auto& [negative, g] : groups) {
                const std::vector<int>& members = crowding.members[g];
                const std::size_t tried = std::min(tries, members.size());
                for (std::size_t k = 0; k < tried && !best; ++k) {
                    const double distance =
                        nearestPatch(static_cast<std::size_t>(members[k]), minimum);
                    if (distance >= minimum) {
                        best = static_cast<std::size_t>(members[k]);
                        bestDistance = distance;
                    }
                }
                if (best) {
                    break;
                }
            }
            if (best) {
                break;
            }
        }
        const bool afterSpacer = !result.places.empty() && result.places.back().patch < 0;
        if (!best && afterSpacer) {
            // Not even a spacer makes room (the minimum asks too much): the patch that
            // comes closest, rather than spacers without end.
            for (std::size_t i = 0; i < count; ++i) {
                if (placed[i]) {
                    continue;
                }
                const double distance =
                    nearestPatch(i, best ? bestDistance : -std::numeric_limits<double>::max());
                if (!best || distance > bestDistance) {
                    best = i;
                    bestDistance = distance;
                }
            }
        }

        Place chosen;
        if (best) {
            chosen.patch = static_cast<int>(*best);
            placed[*best] = 1;
            const int group = crowding.groupOf[*best];
            std::vector<int>& members = crowding.members[group];
            members.erase(std::find(members.begin(), members.end(), chosen.patch));
            for (int n : crowding.near[group]) {
                if (groups.erase({-around[n], n}) > 0) {
                    --around[n];
                    if (!crowding.members[n].empty()) {
                        groups.emplace(-around[n], n);
                    }
                }
            }
            for (std::size_t s = 0; s < spacerColours.size(); ++s) {
                followers[s] -= mayFollow[s * count + *best];
            }
            printed.push_back(colours[*best]);
            if (++placedCount % ProgressEvery == 0 && progress) {
                progress(placedCount, count);
            }
        } else {
            // No patch fits here: the spacer that keeps its neighbours apart best and lets
            // the most waiting patches follow it.
            int bestSpacer = 0;
            double bestScore = -1.0;
            for (std::size_t s = 0; s < spacerColours.size(); ++s) {
                const double distance = nearest(spacerColours[s]);
                const double score =
                    std::min(distance, minimum) * double(count + 1) + double(followers[s]);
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
    if (progress) {
        progress(count, count);
    }
    return result;
}

} // namespace Varneth::Charts
