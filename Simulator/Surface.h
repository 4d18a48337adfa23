#pragma once
#include <cstddef>

namespace q5sim {

class World;

/// What lies on one table: the white tile at the home position (possibly dirty), a chart of
/// patches with known spectra, and the bare table elsewhere.
class Surface {
public:
    Surface(World& world, size_t tableIndex);
    ~Surface();

    /// The reflectance spectrum (36 values, 380 to 730 nm in 10 nm steps) under the head at
    /// (x, y) in table units.
    void SpectrumAt(double x, double y, float spectrum[36]) const;
};

} // namespace q5sim
