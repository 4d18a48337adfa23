// SPDX-License-Identifier: MIT
#pragma once
#include "Colorimetry.h"

#include <string>

namespace q5sim {

/// The simulated printer that prints charts for the simulated table: a bright paper and
/// four inks, so that a chart's patches get spectra from their device values alone.
///
/// Each ink absorbs in smooth bands (optical densities D(λ) at full coverage): cyan the red
/// and, a little, the green; magenta the green and some of the blue; yellow the blue and
/// violet; black everything alike. An amount a (0 to 1) of an ink covers a' = a + 4 g a (1 − a)
/// of the paper (a dot gain of g, 8 %, at half coverage), and the inks multiply the paper
/// white by what each lets through, with the Yule-Nielsen factor n = 2 for the light that
/// spreads in the paper between the dots; the surface reflects a constant s = 0.4 % on top:
///
///     R(λ) = s + paper(λ) × Π over the inks ((1 − a') + a' 10^(−D(λ)/n))^n
///
/// RGB prints as the complement of CMY (c = 1 − r, ...) with no black; grey prints with
/// black alone, "K" as ink (0 paper, 100 black) and "W" as lightness (0 black, 100 paper).
/// Device values are 0 to 100, as target files give them.
class Printer {
public:
    /// Device spaces; the numbers are those of the C API (Q5SIM_SPACE_*).
    enum class Space { Rgb = 1, Cmy = 2, Cmyk = 3, GreyK = 4, GreyW = 5 };

    /// The space a target file's COLOR_REP names: "RGB" or "iRGB", "CMY", "CMYK", "K",
    /// "W", alone or followed by "_XYZ", "_LAB" or "_XYZ_LAB" and so on. False for any other.
    static bool SpaceOf(const std::string& colorRep, Space& space);
    /// False for a number that is no space.
    static bool IsSpace(int number);
    /// Device channels of a space: 3, 3, 4, 1, 1.
    static int Channels(Space space);
    /// The device values of the darkest colour of a space: what corner marks print with.
    static void Black(Space space, double values[4]);

    /// The spectrum printed for `values` (Channels(space) of them). False, and nothing
    /// written, when a value lies outside 0 to 100 or is not a number.
    static bool Print(Space space, const double* values, Spectrum& spectrum);
    /// The bare paper.
    static const Spectrum& Paper();

    /// The dot gain at half coverage.
    static constexpr double DotGain = 0.08;
    /// How far light spreads in the paper between the dots (the Yule-Nielsen factor).
    static constexpr double YuleNielsen = 2.0;
    /// Light that the surface reflects before it reaches paper or ink.
    static constexpr double SurfaceReflection = 0.004;
};

} // namespace q5sim
