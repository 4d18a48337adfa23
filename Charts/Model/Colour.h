// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Model/ChartLayout.h"

#include <array>
#include <vector>

namespace Varneth::Charts {

/// CIELAB or CIE XYZ values.
using Colour = std::array<double, 3>;

/// CIE 1976 colour difference of two CIELAB colours.
double DeltaE76(const Colour& a, const Colour& b);
/// CIEDE2000 colour difference of two CIELAB colours (Little CMS).
double DeltaE00(const Colour& a, const Colour& b);
/// CIE XYZ, scaled so that the white's Y is 100, to CIELAB relative to `white` (the same
/// scale; D50 when not given).
Colour LabFromXyz(const Colour& xyz, const Colour& white = {96.42, 100.0, 82.49});
/// CIELAB (D50) to CIE XYZ with the perfect white's Y = 100.
Colour XyzFromLab(const Colour& lab);

/// The colour device values are likely to print as, for when a target gives none: a
/// generic profile for each device space. RGB is taken as sRGB; grey as the sRGB neutral
/// of the same lightness level (K as the complement of W); CMYK as the RGB of its naive
/// complement (R = (1 - C)(1 - K), ...) through sRGB, CMY as its complement (R = 1 - C). Good
/// enough to keep neighbouring patches apart, not for measuring.
class GenericDeviceColour {
public:
    /// Throws ChartError (Kind::Internal) when Little CMS cannot build the transform.
    GenericDeviceColour();
    ~GenericDeviceColour();
    GenericDeviceColour(const GenericDeviceColour&) = delete;
    GenericDeviceColour& operator=(const GenericDeviceColour&) = delete;

    /// CIELAB (D50) of device values (0 to 100) in `space`.
    Colour Lab(const DeviceSpace& space, const std::vector<double>& device) const;

private:
    void* transform_ = nullptr;
};

} // namespace Varneth::Charts
