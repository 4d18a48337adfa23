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

/// CIELAB (D50, 2 degree observer) of a reflectance spectrum, relative to the perfect
/// diffuser. One definition for the whole world, so that what the simulated instrument
/// reports and what the chart says a patch should read agree to rounding.
///
/// The colour matching functions are the smooth multi-lobe fit of the 1931 standard
/// observer and D50 is approximated by a Planckian radiator at 5003 K: close to the
/// tabulated values (a few tenths of a unit on saturated colours), exact for neutrals.
void SpectrumToLab(const float spectrum[SpectralValues], float lab[3]);

} // namespace q5sim
