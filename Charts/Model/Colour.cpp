// SPDX-License-Identifier: MIT
#include "Charts/Model/Colour.h"

#include "Charts/ChartError.h"

#include <algorithm>
#include <cmath>
#include <lcms2.h>

namespace Varneth::Charts {

double DeltaE76(const Colour& a, const Colour& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

double DeltaE00(const Colour& a, const Colour& b) {
    const cmsCIELab first{a[0], a[1], a[2]};
    const cmsCIELab second{b[0], b[1], b[2]};
    return cmsCIE2000DeltaE(&first, &second, 1.0, 1.0, 1.0);
}

Colour LabFromXyz(const Colour& xyz, const Colour& white) {
    const cmsCIEXYZ reference{white[0] / 100.0, white[1] / 100.0, white[2] / 100.0};
    const cmsCIEXYZ in{xyz[0] / 100.0, xyz[1] / 100.0, xyz[2] / 100.0};
    cmsCIELab out{};
    cmsXYZ2Lab(&reference, &out, &in);
    return {out.L, out.a, out.b};
}

Colour XyzFromLab(const Colour& lab) {
    const cmsCIELab in{lab[0], lab[1], lab[2]};
    cmsCIEXYZ out{};
    cmsLab2XYZ(cmsD50_XYZ(), &out, &in);
    return {out.X * 100.0, out.Y * 100.0, out.Z * 100.0};
}

GenericDeviceColour::GenericDeviceColour() {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(cmsD50_xyY());
    if (srgb != nullptr && lab != nullptr) {
        transform_ = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL,
                                        INTENT_RELATIVE_COLORIMETRIC, 0);
    }
    if (srgb != nullptr) {
        cmsCloseProfile(srgb);
    }
    if (lab != nullptr) {
        cmsCloseProfile(lab);
    }
    if (transform_ == nullptr) {
        throw ChartError(ChartError::Kind::Internal,
                         "Little CMS cannot build the sRGB to CIELAB transform");
    }
}

GenericDeviceColour::~GenericDeviceColour() {
    cmsDeleteTransform(transform_);
}

Colour GenericDeviceColour::Lab(const DeviceSpace& space, const std::vector<double>& device) const {
    const auto level = [&device](std::size_t channel) {
        return channel < device.size() ? std::clamp(device[channel] / 100.0, 0.0, 1.0) : 0.0;
    };
    double rgb[3] = {0.0, 0.0, 0.0};
    switch (space.kind) {
    case DeviceSpace::Kind::Rgb:
        rgb[0] = level(0);
        rgb[1] = level(1);
        rgb[2] = level(2);
        break;
    case DeviceSpace::Kind::Cmyk:
        for (int i = 0; i < 3; ++i) {
            rgb[i] = (1.0 - level(i)) * (1.0 - level(3));
        }
        break;
    case DeviceSpace::Kind::Cmy:
        for (int i = 0; i < 3; ++i) {
            rgb[i] = 1.0 - level(i);
        }
        break;
    case DeviceSpace::Kind::GreyInk:
        rgb[0] = rgb[1] = rgb[2] = 1.0 - level(0);
        break;
    case DeviceSpace::Kind::GreyLevel:
        rgb[0] = rgb[1] = rgb[2] = level(0);
        break;
    }
    cmsCIELab lab{};
    cmsDoTransform(transform_, rgb, &lab, 1);
    return {lab.L, lab.a, lab.b};
}

} // namespace Varneth::Charts
