// SPDX-License-Identifier: MIT
// CIELAB to sRGB as the swatch pictures show it.
#include "Charts/Pictures/SrgbConverter.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>

using Varneth::Charts::SrgbConverter;

TEST(SrgbConverterTest, MatchesTheReferenceValues) {
    struct Case {
        std::array<double, 3> lab;
        std::array<std::uint8_t, 3> rgb;
    };
    const Case cases[] = {{{50, 0, 0}, {119, 119, 119}},
                          {{95, -2, 3}, {239, 242, 235}},
                          {{100, 0, 0}, {255, 255, 255}},
                          {{0, 0, 0}, {0, 0, 0}}};
    const SrgbConverter converter;
    for (const Case& c : cases) {
        EXPECT_EQ(converter.ToSrgb(c.lab), c.rgb) << c.lab[0] << " " << c.lab[1] << " " << c.lab[2];
    }
}
