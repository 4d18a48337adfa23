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

// The groups of `crowding` split so that each holds the patches of one stratum; a part's
// neighbours are the parts of its group's neighbours. `stratumOf` is set for each part.
Crowding SplitByStratum(const Crowding& crowding, const std::vector<int>& patchStratum,
                        std::vector<int>& stratumOf) {
    Crowding split;
    split.groupOf.assign(crowding.groupOf.size(), -1);
    stratumOf.clear();
    std::vector<std::vector<int>> parts(crowding.members.size());
    for (std::size_t g = 0; g < crowding.members.size(); ++g) {
        for (int member : crowding.members[g]) {
            const int stratum = patchStratum[static_cast<std::size_t>(member)];
            int part = -1;
            for (int candidate : parts[g]) {
                if (stratumOf[static_cast<std::size_t>(candidate)] == stratum) {
                    part = candidate;
                }
            }
            if (part < 0) {
                part = static_cast<int>(split.members.size());
                split.members.emplace_back();
                stratumOf.push_back(stratum);
                parts[g].push_back(part);
            }
            split.members[static_cast<std::size_t>(part)].push_back(member);
            split.groupOf[static_cast<std::size_t>(member)] = part;
        }
    }
    split.near.resize(split.members.size());
    for (std::size_t g = 0; g < crowding.members.size(); ++g) {
        for (int part : parts[g]) {
            for (int n : crowding.near[g]) {
                const std::vector<int>& others = parts[static_cast<std::size_t>(n)];
                auto& near = split.near[static_cast<std::size_t>(part)];
                near.insert(near.end(), others.begin(), others.end());
            }
        }
    }
    return split;
}

} // namespace

std::string PatchOrdering::Spread::Method() const {
    return byLightness ? "lightness strata" : "contrast only";
}

std::vector<int> PatchOrdering::Shuffled(std::size_t count, std::uint32_t seed) {
    std::vector<int> order(count);
    for (std::size_t i = 0; i < count; ++i) {
        order[i] = static_cast<int>(i);
    }
    if (seed == 0) {
        return order;
    }
    // Fisher-Yates with SplitMix64 and a bounded draw of its own: the standard library's
    // distributions differ between implementations, so a layout would not be reproducible
    // from its seed elsewhere.
    std::uint64_t state = seed;
    const auto next = [&state] {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    for (std::size_t i = count; i > 1; --i) {
        const std::uint64_t bound = i;
        const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() -
                                    std::numeric_limits<std::uint64_t>::max() % bound;
        std::uint64_t draw = next();
        while (draw >= limit) {
            draw = next();
        }
        std::swap(order[i - 1], order[static_cast<std::size_t>(draw % bound)]);
    }
    return order;
}

PatchOrdering::Result PatchOrdering::Order(const std::vector<Colour>& given,
                                           const std::vector<Colour>& spacerColours,
                                           int stripPatches, double minimum, const Spread& spread,
                                           const Progress& progress) {
    const std::size_t count = given.size();
    // The ordering works on the shuffled patches; `shuffled` maps back to the given ones.
    const std::vector<int> shuffled = Shuffled(count, spread.seed);
    std::vector<Colour> colours;
    colours.reserve(count);
    for (int i : shuffled) {
        colours.push_back(given[static_cast<std::size_t>(i)]);
    }
    Crowding crowding = count <= ExactCrowding ? CountCrowding(colours, minimum)
                                               : EstimateCrowding(colours, minimum);
    // The strata: the patches ranked by lightness and cut into groups of equal size; a
    // group of the crowding that spans strata is split by them, each part as crowded as the
    // group was.
    const std::size_t strata =
        spread.byLightness ? std::max<std::size_t>(1, std::min(Strata, count)) : 1;
    std::vector<int> stratumOf(crowding.members.size(), 0);
    std::vector<int> anchors(strata, -1); // per stratum a patch that goes first, or -1
    if (strata > 1) {
        std::vector<int> byLightness(count);
        for (std::size_t i = 0; i < count; ++i) {
            byLightness[i] = static_cast<int>(i);
        }
        std::stable_sort(byLightness.begin(), byLightness.end(), [&colours](int a, int b) {
            return colours[static_cast<std::size_t>(a)][0] <
                   colours[static_cast<std::size_t>(b)][0];
        });
        std::vector<int> patchStratum(count, 0);
        for (std::size_t rank = 0; rank < count; ++rank) {
            patchStratum[static_cast<std::size_t>(byLightness[rank])] =
                static_cast<int>(rank * strata / count);
        }
        crowding = SplitByStratum(crowding, patchStratum, stratumOf);
        // The darkest and the lightest patch (the paper white, which profilers need) go in
        // at their strata's first turns, so that the first strips alone hold both.
        anchors.front() = byLightness.front();
        anchors.back() = byLightness.back();
    }
    // Per group, how many patches wait in its neighbours.
    std::vector<int> around(crowding.near.size(), 0);
    for (std::size_t g = 0; g < crowding.near.size(); ++g) {
        for (int n : crowding.near[g]) {
            around[n] += static_cast<int>(crowding.members[g].size());
        }
    }
    // Per stratum its groups with waiting patches, the most crowded first, then in the
    // (shuffled) target's order; how many patches it holds and how many are placed.
    std::vector<std::set<std::pair<int, int>>> groups(strata);
    std::vector<std::int64_t> stratumSize(strata, 0);
    std::vector<std::int64_t> stratumPlaced(strata, 0);
    for (std::size_t g = 0; g < crowding.members.size(); ++g) {
        if (!crowding.members[g].empty()) {
            groups[static_cast<std::size_t>(stratumOf[g])].emplace(-around[g], static_cast<int>(g));
            stratumSize[static_cast<std::size_t>(stratumOf[g])] +=
                static_cast<std::int64_t>(crowding.members[g].size());
        }
    }
    // Strata equally far behind their share take turns dark and light (bit-reversed order),
    // so that neighbours tend to differ in lightness.
    std::vector<int> preference(strata);
    {
        int bits = 0;
        while ((std::size_t{1} << bits) < strata) {
            ++bits;
        }
        std::vector<std::pair<unsigned, int>> reversed;
        for (std::size_t s = 0; s < strata; ++s) {
            unsigned r = 0;
            for (int b = 0; b < bits; ++b) {
                r |= ((static_cast<unsigned>(s) >> b) & 1u) << (bits - 1 - b);
            }
            reversed.emplace_back(r, static_cast<int>(s));
        }
        std::sort(reversed.begin(), reversed.end());
        for (std::size_t k = 0; k < strata; ++k) {
            preference[static_cast<std::size_t>(reversed[k].second)] = static_cast<int>(k);
        }
    }
    std::vector<int> strataInTurn(strata);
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
        // The strata furthest behind their share of the patches placed with this one
        // first.
        for (std::size_t s = 0; s < strata; ++s) {
            strataInTurn[s] = static_cast<int>(s);
        }
        const auto behind = [&](int s) {
            const auto u = static_cast<std::size_t>(s);
            return static_cast<std::int64_t>(placedCount + 1) * stratumSize[u] -
                   stratumPlaced[u] * static_cast<std::int64_t>(count);
        };
        std::sort(strataInTurn.begin(), strataInTurn.end(), [&](int a, int b) {
            const std::int64_t first = behind(a);
            const std::int64_t second = behind(b);
            return first != second ? first > second
                                   : preference[static_cast<std::size_t>(a)] <
                                         preference[static_cast<std::size_t>(b)];
        });
        std::optional<std::size_t> best;
        double bestDistance = 0.0;
        for (std::size_t tries : {GroupTries, count}) {
            for (int s : strataInTurn) {
                const int anchor = anchors[static_cast<std::size_t>(s)];
                if (anchor >= 0 && !placed[static_cast<std::size_t>(anchor)]) {
                    const double distance = nearestPatch(static_cast<std::size_t>(anchor), minimum);
                    if (distance >= minimum) {
                        best = static_cast<std::size_t>(anchor);
                        bestDistance = distance;
                        break;
                    }
                }
                for (const auto& [negative, g] : groups[static_cast<std::size_t>(s)]) {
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
            ++stratumPlaced[static_cast<std::size_t>(stratumOf[group])];
            for (int n : crowding.near[group]) {
                auto& inStratum = groups[static_cast<std::size_t>(stratumOf[n])];
                if (inStratum.erase({-around[n], n}) > 0) {
                    --around[n];
                    if (!crowding.members[n].empty()) {
                        inStratum.emplace(-around[n], n);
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
    for (Place& place : result.places) {
        if (place.patch >= 0) {
            place.patch = shuffled[static_cast<std::size_t>(place.patch)];
        }
    }
    return result;
}

} // namespace Varneth::Charts
