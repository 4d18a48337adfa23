// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <cstddef>

namespace q5sim {

/// Values of a spectrum, 380 to 730 nm in 10 nm steps: the library's Q5_SPECTRAL_VALUES.
/// Not taken from q5table.h, which the simulated instrument SDK's code (a user of this
/// header) may not see, since its functions carry the same names; the simulator's C API
/// checks that the two agree.
constexpr size_t SpectralValues = 36;

/// A reflectance spectrum.
using Spectrum = std::array<float, SpectralValues>;

/// CIE XYZ of a reflectance spectrum under illuminant D50 for the CIE 1931 standard (2
/// degree) observer, scaled so that the perfect reflecting diffuser has Y = 100: the
/// weighted sum of the spectrum's 36 values with a table of tristimulus weighting factors
/// for 10 nm data from 380 to 730 nm (Colorimetry.cpp says where the table comes from), as
/// a spectrophotometer computes its colours.
std::array<double, 3> SpectrumToXyz(const float spectrum[SpectralValues]);

/// The perfect reflecting diffuser's XYZ through the same weights (the sums of the table's
/// columns): 96.424, 100, 82.513, the white CIELAB is relative to.
const std::array<double, 3>& WhiteXyz();

/// CIELAB of XYZ relative to WhiteXyz(): neutral spectra come out neutral.
void XyzToLab(const std::array<double, 3>& xyz, float lab[3]);

/// CIELAB (D50, 2 degree observer) of a reflectance spectrum: XyzToLab(SpectrumToXyz()).
/// One definition for the whole world, so that what the simulated instrument reports and
/// what the chart says a patch should read agree to rounding.
void SpectrumToLab(const float spectrum[SpectralValues], float lab[3]);

} // namespace q5sim
