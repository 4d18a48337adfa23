// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Model/Colour.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Varneth::Charts {

/// The order in which patches are printed. The instrument finds the patches of a strip
/// where the measured colour changes, so every patch must differ clearly from the one
/// before it in its strip, and, so that a scan a little off its line is still told apart,
/// from the one above it in the strip before. The ordering fills the places strip by strip
/// and puts in each the patch that fits there and is hardest to place (the one with the
/// most other patches too close to it still waiting), and a spacer where no patch fits.
///
/// Up to ExactCrowding patches, how hard a patch is to place is counted pair by pair and
/// kept up to date as patches are placed. Beyond that, counting every pair would take a
/// time growing with the square of the patches: the count is then estimated once, from
/// how many patches lie in the patch's neighbourhood of a grid over CIELAB (lightness,
/// and chroma compressed as CIEDE2000 weighs it), so that the ordering takes a time about
/// proportional to the patches. Either way every neighbour is checked with CIEDE2000.
///
/// So that every region of the sheet holds a spread of the target (a printer's unevenness
/// across the sheet then does not mix with colour, the ink load does not pile up in one
/// area, and the first strips alone are a fair sample), the ordering can spread the
/// patches: their order is first shuffled by a seed (which patch of equally crowded ones
/// comes first), and the patches are split by lightness into Strata groups of equal size,
/// each place taken from the group furthest behind its share of the places so far (the
/// next group, and so on, when none of its patches fits); the darkest patch and the lightest
/// (the paper white that profilers need) go in at their groups' first turns, so that the
/// first strips alone hold both. The same colours, settings and seed always give the same
/// order.
class PatchOrdering {
public:
    struct Place {
        int patch = -1;  ///< index into the patches, or -1 for a spacer
        int spacer = -1; ///< for a spacer: index into the spacer colours
    };
    struct Result {
        std::vector<Place> places; ///< in chart order: A1, A2, ..., B1, ...
        int spacers = 0;
        /// The smallest CIEDE2000 difference between neighbours in the result (a large
        /// number when there are none).
        double smallestDifference = 0.0;
    };
    /// Called now and then while the ordering runs, and once at the end: how many patches
    /// have been placed of how many.
    using Progress = std::function<void(std::size_t placed, std::size_t patches)>;

    /// How the patches are spread over the sheet.
    struct Spread {
        /// Lightness spread over every region (Strata groups); false: the most crowded
        /// patches first wherever they lie, which puts like colours together.
        bool byLightness = true;
        /// The shuffle of the patches before they are ordered; 0 keeps the target's order.
        std::uint32_t seed = 1;

        /// "lightness strata" or "contrast only", for the layout file.
        std::string Method() const;
    };
    /// The groups of lightness a spread ordering draws from in turn.
    static constexpr std::size_t Strata = 16;

    /// The most patches whose crowding is counted pair by pair.
    static constexpr std::size_t ExactCrowding = 600;

    /// `colours` holds each patch's CIELAB, `spacerColours` what the spacers can print
    /// as; `stripPatches` places make a strip; neighbours should differ by `minimum`
    /// (CIEDE2000).
    static Result Order(const std::vector<Colour>& colours,
                        const std::vector<Colour>& spacerColours, int stripPatches, double minimum,
                        const Spread& spread, const Progress& progress = {});
    /// The order of `count` indices shuffled by `seed` (0: 0, 1, ..., count - 1), the same on
    /// every platform.
    static std::vector<int> Shuffled(std::size_t count, std::uint32_t seed);
};

} // namespace Varneth::Charts
