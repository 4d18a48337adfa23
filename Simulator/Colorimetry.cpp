// SPDX-License-Identifier: MIT
#include "Colorimetry.h"

#include <cmath>

namespace q5sim {

namespace {

// Tristimulus weighting factors for reflectance measured at 10 nm from 380 to 730 nm, CIE
// illuminant D50 and the CIE 1931 standard colorimetric observer, in the manner of ASTM
// E308's tables for 10 nm data. Computed from the CIE's tables by the method of ASTM E2022:
// - the colour-matching functions at 1 nm, 360 to 780 nm (CIE 018:2019, data set
//   "Colour-matching functions of CIE 1931 standard colorimetric observer",
//   doi:10.25039/CIE.DS.xvudnb9b; at every 5 nm the values of CIE 15:2004's table of the
//   observer);
// - D50 from CIE 15:2004 Table T.1 (5 nm), linearly interpolated to 1 nm as the CIE
//   recommends for its daylight illuminants;
// - the reflectance between two measured wavelengths taken as the cubic Lagrange
//   interpolation of its four nearest 10 nm values (quadratic in the first and last
//   interval), and as the end value beyond 380 and 730 nm, so that the weights of the
//   wavelengths outside the range are added to the end bands;
// - the 1 nm products summed onto the 36 bands through those interpolation coefficients
//   and scaled to Y = 100 for the perfect diffuser.
// The columns sum to the D50 white point 96.424, 100, 82.513 (chromaticity x 0.34568,
// y 0.35850; CIE 15 gives 0.34567, 0.35850 from its 5 nm tables). A converter that interpolates the
// 10 nm values the same way and integrates at 1 nm over the CIE's tables gets the same XYZ.
constexpr double Weights[SpectralValues][3] = {
    // X          Y          Z
    {0.003324, 0.000098, 0.015613},  // 380 nm
    {0.012930, 0.000369, 0.061034},  // 390
    {0.059619, 0.001644, 0.282337},  // 400
    {0.233233, 0.006224, 1.110303},  // 410
    {0.774684, 0.022826, 3.721759},  // 420
    {1.618549, 0.066361, 7.901275},  // 430
    {2.451276, 0.162257, 12.300870}, // 440
    {2.771832, 0.312734, 14.618439}, // 450
    {2.498351, 0.514026, 14.338176}, // 460
    {1.717896, 0.798436, 11.303644}, // 470
    {0.860088, 1.238371, 7.301642},  // 480
    {0.283148, 1.841028, 4.131868},  // 490
    {0.039930, 2.947301, 2.465719},  // 500
    {0.088312, 4.632498, 1.446553},  // 510
    {0.593662, 6.590990, 0.736977},  // 520
    {1.588889, 8.301618, 0.400572},  // 530
    {2.800201, 9.199338, 0.196486},  // 540
    {4.204157, 9.645042, 0.084693},  // 550
    {5.657272, 9.471739, 0.036789},  // 560
    {7.134959, 8.905395, 0.019675},  // 570
    {8.533082, 8.105123, 0.014916},  // 580
    {9.269239, 6.838814, 0.010427},  // 590
    {9.833324, 5.836737, 0.007343},  // 600
    {9.464352, 4.751142, 0.003545},  // 610
    {8.006253, 3.571839, 0.001589},  // 620
    {5.932084, 2.445742, 0.000504},  // 630
    {4.168361, 1.628195, 0.000164},  // 640
    {2.611290, 0.985061, 0.000021},  // 650
    {1.541396, 0.569983, -0.000004}, // 660
    {0.853671, 0.312435, 0.0},       // 670
    {0.433240, 0.157447, 0.0},       // 680
    {0.194370, 0.070276, 0.0},       // 690
    {0.096934, 0.034998, 0.0},       // 700
    {0.049327, 0.017812, 0.0},       // 710
    {0.024459, 0.008833, 0.0},       // 720
    {0.020126, 0.007268, 0.0},       // 730
};

double LabF(double t) {
    const double delta = 6.0 / 29.0;
    return t > delta * delta * delta ? std::cbrt(t) : t / (3.0 * delta * delta) + 4.0 / 29.0;
}

} // namespace

std::array<double, 3> SpectrumToXyz(const float spectrum[SpectralValues]) {
    std::array<double, 3> xyz{};
    for (size_t i = 0; i < SpectralValues; ++i) {
        for (size_t c = 0; c < 3; ++c) {
            xyz[c] += Weights[i][c] * spectrum[i];
        }
    }
    return xyz;
}

const std::array<double, 3>& WhiteXyz() {
    static const std::array<double, 3> white = [] {
        std::array<double, 3> sums{};
        for (const auto& band : Weights) {
            for (size_t c = 0; c < 3; ++c) {
                sums[c] += band[c];
            }
        }
        return sums;
    }();
    return white;
}

void XyzToLab(const std::array<double, 3>& xyz, float lab[3]) {
    const std::array<double, 3>& white = WhiteXyz();
    const double fx = LabF(xyz[0] / white[0]);
    const double fy = LabF(xyz[1] / white[1]);
    const double fz = LabF(xyz[2] / white[2]);
    lab[0] = static_cast<float>(116.0 * fy - 16.0);
    lab[1] = static_cast<float>(500.0 * (fx - fy));
    lab[2] = static_cast<float>(200.0 * (fy - fz));
}

void SpectrumToLab(const float spectrum[SpectralValues], float lab[3]) {
    XyzToLab(SpectrumToXyz(spectrum), lab);
}

} // namespace q5sim
