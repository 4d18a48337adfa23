#pragma once
#include <array>

namespace Varneth::Tools::q5t {

/// CIELAB (D50) to CIE XYZ under D50, scaled so that the perfect white has Y = 100.
std::array<double, 3> LabToXyz(const std::array<double, 3>& lab);
/// The inverse of LabToXyz.
std::array<double, 3> XyzToLab(const std::array<double, 3>& xyz);

} // namespace Varneth::Tools::q5t
