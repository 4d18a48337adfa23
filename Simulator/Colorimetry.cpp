// SPDX-License-Identifier: MIT
#include "Colorimetry.h"

#include <cmath>

namespace q5sim {

namespace {

double Lobe(double lambda, double mean, double sigmaBelow, double sigmaAbove) {
    const double sigma = lambda < mean ? sigmaBelow : sigmaAbove;
    const double t = (lambda - mean) / sigma;
    return std::exp(-0.5 * t * t);
}

struct Weights {
    std::array<double, SpectralValues> x{}, y{}, z{};
    double whiteX = 0.0, whiteY = 0.0, whiteZ = 0.0;
};

Weights MakeWeights() {
    Weights w;
    const double c2 = 1.4388e-2; // second radiation constant, m K
    const double temperature = 5003.0;
    for (size_t i = 0; i < SpectralValues; ++i) {
        const double lambda = 380.0 + 10.0 * double(i);
        const double metres = lambda * 1e-9;
        const double illuminant =
            1.0 / (std::pow(metres, 5.0) * (std::exp(c2 / (metres * temperature)) - 1.0));
        const double xBar = 1.056 * Lobe(lambda, 599.8, 37.9, 31.0) +
                            0.362 * Lobe(lambda, 442.0, 16.0, 26.7) -
                            0.065 * Lobe(lambda, 501.1, 20.4, 26.2);
        const double yBar =
            0.821 * Lobe(lambda, 568.8, 46.9, 40.5) + 0.286 * Lobe(lambda, 530.9, 16.3, 31.1);
        const double zBar =
            1.217 * Lobe(lambda, 437.0, 11.8, 36.0) + 0.681 * Lobe(lambda, 459.0, 26.0, 13.8);
        w.x[i] = illuminant * xBar;
        w.y[i] = illuminant * yBar;
        w.z[i] = illuminant * zBar;
        w.whiteX += w.x[i];
        w.whiteY += w.y[i];
        w.whiteZ += w.z[i];
    }
    return w;
}

double LabF(double t) {
    const double delta = 6.0 / 29.0;
    return t > delta * delta * delta ? std::cbrt(t) : t / (3.0 * delta * delta) + 4.0 / 29.0;
}

} // namespace

void SpectrumToLab(const float spectrum[SpectralValues], float lab[3]) {
    static const Weights w = MakeWeights();
    double x = 0.0, y = 0.0, z = 0.0;
    for (size_t i = 0; i < SpectralValues; ++i) {
        x += w.x[i] * spectrum[i];
        y += w.y[i] * spectrum[i];
        z += w.z[i] * spectrum[i];
    }
    const double fx = LabF(x / w.whiteX);
    const double fy = LabF(y / w.whiteY);
    const double fz = LabF(z / w.whiteZ);
    lab[0] = static_cast<float>(116.0 * fy - 16.0);
    lab[1] = static_cast<float>(500.0 * (fx - fy));
    lab[2] = static_cast<float>(200.0 * (fy - fz));
}

} // namespace q5sim
