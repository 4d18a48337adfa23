// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <cstdint>
#include <memory>

namespace Varneth::Charts {

/// CIELAB under D50 to 8-bit sRGB through Little CMS (relative colorimetric, so the white
/// point is adapted to D65 with Bradford); colours outside sRGB are clipped.
class SrgbConverter {
public:
    /// Throws ChartError (Kind::Internal) when Little CMS cannot build the transform.
    SrgbConverter();
    ~SrgbConverter();
    SrgbConverter(const SrgbConverter&) = delete;
    SrgbConverter& operator=(const SrgbConverter&) = delete;

    std::array<std::uint8_t, 3> ToSrgb(const std::array<double, 3>& lab) const;

private:
    void* transform_ = nullptr;
};

} // namespace Varneth::Charts
