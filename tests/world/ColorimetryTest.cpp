// SPDX-License-Identifier: MIT
// The simulated instrument's colorimetry against figures worked out apart from it: spectra
// given as functions of the wavelength, their XYZ integrated at 1 nm from 360 to 780 nm over
// the CIE's 1 nm tables of the 1931 observer and D50 (linearly interpolated from its 5 nm
// table), scaled to Y = 100 for the perfect diffuser, and their CIELAB relative to that
// diffuser. The instrument sees only the 36 values from 380 to 730 nm.
#include "Colorimetry.h"
#include "q5sim_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

double Clamp(double v) {
    return std::min(1.0, std::max(0.0, v));
}

double Bell(double lambda, double centre, double width) {
    const double t = (lambda - centre) / width;
    return std::exp(-0.5 * t * t);
}

double Edge(double lambda, double centre, double width) {
    return 1.0 / (1.0 + std::exp(-(lambda - centre) / width));
}

struct KnownColour {
    std::string name;
    std::function<double(double)> reflectance; // of the wavelength in nm
    double xyz[3];
    double lab[3];
    // Flat and piecewise linear spectra come out exact; for curved ones the interpolation
    // between the 10 nm values leaves a little.
    bool curved;
};

const std::vector<KnownColour>& KnownColours() {
    static const std::vector<KnownColour> colours = {
        {"perfect diffuser",
         [](double) { return 1.0; },
         {96.4238, 100.0, 82.5129},
         {100, 0, 0},
         false},
        {"flat 20 %", [](double) { return 0.2; }, {19.2848, 20.0, 16.5026}, {51.8372, 0, 0}, false},
        {"ramp up from 380 to 730 nm",
         [](double l) { return Clamp((l - 380.0) / 350.0); },
         {54.0744, 51.5475, 18.3013},
         {77.0095, 11.4217, 39.2967},
         false},
        {"ramp down from 380 to 730 nm",
         [](double l) { return 1.0 - Clamp((l - 380.0) / 350.0); },
         {42.3494, 48.4525, 64.2116},
         {75.1094, -12.6484, -26.8764},
         false},
        {"blue bell",
         [](double l) { return 0.05 + 0.85 * Bell(l, 450, 30); },
         {14.6080, 9.5532, 59.3796},
         {37.0283, 37.9758, -87.7982},
         true},
        {"green bell",
         [](double l) { return 0.05 + 0.7 * Bell(l, 530, 35); },
         {22.5539, 44.4338, 14.8752},
         {72.5175, -73.4711, 39.6342},
         true},
        {"red edge",
         [](double l) { return 0.04 + 0.86 * Edge(l, 600, 12); },
         {36.9800, 21.0420, 3.3209},
         {52.9954, 65.8770, 50.4178},
         true},
        {"yellow edge",
         [](double l) { return 0.06 + 0.84 * Edge(l, 500, 15); },
         {75.5010, 81.0974, 12.9359},
         {92.1750, -5.4217, 78.6666},
         true},
        {"magenta notch",
         [](double l) { return 0.85 - 0.8 * Bell(l, 540, 40); },
         {52.0570, 32.1608, 58.4997},
         {63.4755, 64.5648, -41.3098},
         true},
    };
    return colours;
}

q5sim::Spectrum Sampled(const std::function<double(double)>& reflectance) {
    q5sim::Spectrum spectrum{};
    for (size_t i = 0; i < spectrum.size(); ++i) {
        spectrum[i] = float(reflectance(380.0 + 10.0 * double(i)));
    }
    return spectrum;
}

} // namespace

TEST(Colorimetry, SpectraGiveTheColoursTheCieTablesGive) {
    for (const KnownColour& c : KnownColours()) {
        SCOPED_TRACE(c.name);
        const q5sim::Spectrum spectrum = Sampled(c.reflectance);
        const std::array<double, 3> xyz = q5sim::SpectrumToXyz(spectrum.data());
        float lab[3];
        q5sim_spectrum_to_lab(spectrum.data(), lab);
        const double xyzTolerance = c.curved ? 0.02 : 1e-3;
        const double labTolerance = c.curved ? 0.03 : 2e-3;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(xyz[size_t(k)], c.xyz[k], xyzTolerance) << "XYZ " << k;
            EXPECT_NEAR(lab[k], c.lab[k], labTolerance) << "Lab " << k;
        }
    }
}

TEST(Colorimetry, WhiteIsD50AndNeutralsStayNeutral) {
    // The perfect diffuser through the weights is CIE D50 for the 1931 observer: Y = 100
    // and the chromaticity CIE 15 gives, x 0.34567, y 0.35850 (which it sums from the 5 nm
    // tables; the weights come from the 1 nm ones, a hundredth of a thousandth apart).
    const std::array<double, 3>& white = q5sim::WhiteXyz();
    const double sum = white[0] + white[1] + white[2];
    EXPECT_NEAR(white[1], 100.0, 1e-9);
    EXPECT_NEAR(white[0] / sum, 0.34567, 2e-5);
    EXPECT_NEAR(white[1] / sum, 0.35850, 2e-5);
    EXPECT_NEAR(white[0], 96.42, 0.005);
    EXPECT_NEAR(white[2], 82.51, 0.005);

    // XYZ is linear in the spectrum; CIELAB of a flat spectrum has no hue whatever its level.
    for (float level : {0.0f, 0.005f, 0.06f, 0.5f, 0.9f, 1.0f}) {
        const q5sim::Spectrum flat = Sampled([level](double) { return level; });
        const std::array<double, 3> xyz = q5sim::SpectrumToXyz(flat.data());
        float lab[3];
        q5sim::XyzToLab(xyz, lab);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(xyz[size_t(k)], level * white[size_t(k)], 1e-4) << level;
        }
        EXPECT_NEAR(lab[1], 0.0, 1e-4) << level;
        EXPECT_NEAR(lab[2], 0.0, 1e-4) << level;
    }
}
