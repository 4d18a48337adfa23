// SPDX-License-Identifier: MIT
#include "Charts/Pictures/SrgbConverter.h"

#include "Charts/ChartError.h"

#include <lcms2.h>

namespace Varneth::Charts {

SrgbConverter::SrgbConverter() {
    cmsHPROFILE lab = cmsCreateLab4Profile(cmsD50_xyY());
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    if (lab != nullptr && srgb != nullptr) {
        transform_ = cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_8,
                                        INTENT_RELATIVE_COLORIMETRIC, 0);
    }
    if (lab != nullptr) {
        cmsCloseProfile(lab);
    }
    if (srgb != nullptr) {
        cmsCloseProfile(srgb);
    }
    if (transform_ == nullptr) {
        throw ChartError(ChartError::Kind::Internal,
                         "Little CMS cannot build the CIELAB to sRGB transform");
    }
}

SrgbConverter::~SrgbConverter() {
    cmsDeleteTransform(transform_);
}

std::array<std::uint8_t, 3> SrgbConverter::ToSrgb(const std::array<double, 3>& lab) const {
    cmsCIELab in{lab[0], lab[1], lab[2]};
    std::array<std::uint8_t, 3> rgb{};
    cmsDoTransform(transform_, &in, rgb.data(), 1);
    return rgb;
}

} // namespace Varneth::Charts
