// Placeholder until the world lands: a plain white surface.
#include "Surface.h"

namespace q5sim {

Surface::Surface(World&, size_t) {}
Surface::~Surface() = default;
void Surface::SpectrumAt(double, double, float spectrum[36]) const {
    for (int i = 0; i < 36; ++i)
        spectrum[i] = 0.9f;
}

} // namespace q5sim
