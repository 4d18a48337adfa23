// SPDX-License-Identifier: MIT
#pragma once
#include "q5table.h"

#include <array>

namespace q5sim {

/// A reflectance spectrum: Q5_SPECTRAL_VALUES values, 380 to 730 nm in 10 nm steps.
using Spectrum = std::array<float, Q5_SPECTRAL_VALUES>;

/// CIELAB (D50, 2 degree observer) of a reflectance spectrum, relative to the perfect
/// diffuser. One definition for the whole world, so that what the simulated instrument
/// reports and what the chart says a patch should read agree to rounding.
///
/// The colour matching functions are the smooth multi-lobe fit of the 1931 standard
/// observer and D50 is approximated by a Planckian radiator at 5003 K: close to the
/// tabulated values (a few tenths of a unit on saturated colours), exact for neutrals.
void SpectrumToLab(const float spectrum[Q5_SPECTRAL_VALUES], float lab[3]);

} // namespace q5sim
