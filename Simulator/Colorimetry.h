// SPDX-License-Identifier: MIT
#pragma once
#include "q5table.h"

#include <array>

namespace q5sim {

/// A reflectance spectrum: Q5_SPECTRAL_VALUES values, 380 to 730 nm in 10 nm steps.
using Spectrum = std::array<float, Q5_SPECTRAL_VALUES>;

/// CIE XYZ of a reflectance spectrum under illuminant D50 for the CIE 1931 standard (2
/// degree) observer, scaled so that the perfect reflecting diffuser has Y = 100: the
/// weighted sum of the spectrum's 36 values with a table of tristimulus weighting factors
/// for 10 nm data from 380 to 730 nm (Colorimetry.cpp says where the table comes from), as
/// a spectrophotometer computes its colours.
std::array<double, 3> SpectrumToXyz(const float spectrum[Q5_SPECTRAL_VALUES]);

/// The perfect reflecting diffuser's XYZ through the same weights (the sums of the table's
/// columns): 96.424, 100, 82.513, the white CIELAB is relative to.
const std::array<double, 3>& WhiteXyz();

/// CIELAB of XYZ relative to WhiteXyz(): neutral spectra come out neutral.
void XyzToLab(const std::array<double, 3>& xyz, float lab[3]);

/// CIELAB (D50, 2 degree observer) of a reflectance spectrum: XyzToLab(SpectrumToXyz()).
/// One definition for the whole world, so that what the simulated instrument reports and
/// what the chart says a patch should read agree to rounding.
void SpectrumToLab(const float spectrum[Q5_SPECTRAL_VALUES], float lab[3]);

} // namespace q5sim
