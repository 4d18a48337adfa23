// SPDX-License-Identifier: MIT
#include "Printer.h"

#include <cmath>

namespace q5sim {

namespace {

double Gauss(double lambda, double centre, double width) {
    const double t = (lambda - centre) / width;
    return std::exp(-0.5 * t * t);
}

// Optical densities of the inks at full coverage.
double Cyan(double l) {
    return 0.03 + 1.50 * Gauss(l, 650.0, 55.0) + 0.10 * Gauss(l, 540.0, 35.0);
}
double Magenta(double l) {
    return 0.03 + 1.30 * Gauss(l, 540.0, 40.0) + 0.45 * Gauss(l, 445.0, 35.0);
}
double Yellow(double l) {
    return 0.02 + 1.30 / (1.0 + std::exp((l - 495.0) / 14.0));
}
double Black(double l) {
    return 1.55 + 0.05 * (l - 555.0) / 175.0;
}

struct Inks {
    Spectrum paper{};
    std::array<Spectrum, 4> density{};
};

const Inks& TheInks() {
    static const Inks inks = [] {
        Inks made;
        for (size_t i = 0; i < made.paper.size(); ++i) {
            const double l = 380.0 + 10.0 * double(i);
            // A bright paper without brighteners: a little less reflective in the violet.
            made.paper[i] = float(0.89 - 0.075 * std::exp(-(l - 380.0) / 40.0));
            made.density[0][i] = float(Cyan(l));
            made.density[1][i] = float(Magenta(l));
            made.density[2][i] = float(Yellow(l));
            made.density[3][i] = float(Black(l));
        }
        return made;
    }();
    return inks;
}

double Gained(double amount) {
    return amount + 4.0 * Printer::DotGain * amount * (1.0 - amount);
}

} // namespace

bool Printer::SpaceOf(const std::string& colorRep, Space& space) {
    const std::string device = colorRep.substr(0, colorRep.find('_'));
    const std::string rest = colorRep.substr(device.size());
    if (!(rest.empty() || rest == "_XYZ" || rest == "_LAB" || rest == "_XYZ_LAB" ||
          rest == "_LAB_XYZ"))
        return false;
    if (device == "RGB" || device == "iRGB")
        space = Space::Rgb;
    else if (device == "CMY")
        space = Space::Cmy;
    else if (device == "CMYK")
        space = Space::Cmyk;
    else if (device == "K")
        space = Space::GreyK;
    else if (device == "W")
        space = Space::GreyW;
    else
        return false;
    return true;
}

bool Printer::IsSpace(int number) {
    return number >= int(Space::Rgb) && number <= int(Space::GreyW);
}

int Printer::Channels(Space space) {
    switch (space) {
    case Space::Cmyk:
        return 4;
    case Space::GreyK:
    case Space::GreyW:
        return 1;
    default:
        return 3;
    }
}

void Printer::Black(Space space, double values[4]) {
    for (int i = 0; i < 4; ++i)
        values[i] = 0.0;
    switch (space) {
    case Space::Rgb:
    case Space::GreyW:
        break;
    case Space::Cmy:
        values[0] = values[1] = values[2] = 100.0;
        break;
    case Space::Cmyk:
        values[3] = 100.0;
        break;
    case Space::GreyK:
        values[0] = 100.0;
        break;
    }
}

const Spectrum& Printer::Paper() {
    static const Spectrum paper = [] {
        Spectrum s = TheInks().paper;
        for (float& v : s)
            v += float(SurfaceReflection);
        return s;
    }();
    return paper;
}

bool Printer::Print(Space space, const double* values, Spectrum& spectrum) {
    const int channels = Channels(space);
    for (int i = 0; i < channels; ++i)
        if (!(values[i] >= 0.0 && values[i] <= 100.0))
            return false;
    double ink[4] = {0.0, 0.0, 0.0, 0.0};
    switch (space) {
    case Space::Rgb:
        for (int i = 0; i < 3; ++i)
            ink[i] = 1.0 - values[i] / 100.0;
        break;
    case Space::Cmy:
    case Space::Cmyk:
        for (int i = 0; i < channels; ++i)
            ink[i] = values[i] / 100.0;
        break;
    case Space::GreyK:
        ink[3] = values[0] / 100.0;
        break;
    case Space::GreyW:
        ink[3] = 1.0 - values[0] / 100.0;
        break;
    }
    const Inks& inks = TheInks();
    double gained[4];
    for (size_t k = 0; k < 4; ++k)
        gained[k] = Gained(ink[k]);
    for (size_t i = 0; i < inks.paper.size(); ++i) {
        double reflectance = inks.paper[i];
        for (size_t k = 0; k < 4; ++k) {
            const double through =
                1.0 - gained[k] + gained[k] * std::pow(10.0, -inks.density[k][i] / YuleNielsen);
            reflectance *= std::pow(through, YuleNielsen);
        }
        spectrum[i] = float(Printer::SurfaceReflection + reflectance);
    }
    return true;
}

} // namespace q5sim
