#include "LabXyz.h"

#include <lcms2.h>

namespace Varneth::Tools::q5t {

// Little CMS works with Y = 1 for the perfect white; measurement files use 100.
std::array<double, 3> LabToXyz(const std::array<double, 3>& lab) {
    const cmsCIELab in{lab[0], lab[1], lab[2]};
    cmsCIEXYZ out{};
    cmsLab2XYZ(cmsD50_XYZ(), &out, &in);
    return {out.X * 100.0, out.Y * 100.0, out.Z * 100.0};
}

std::array<double, 3> XyzToLab(const std::array<double, 3>& xyz) {
    const cmsCIEXYZ in{xyz[0] / 100.0, xyz[1] / 100.0, xyz[2] / 100.0};
    cmsCIELab out{};
    cmsXYZ2Lab(cmsD50_XYZ(), &out, &in);
    return {out.L, out.a, out.b};
}

} // namespace Varneth::Tools::q5t
