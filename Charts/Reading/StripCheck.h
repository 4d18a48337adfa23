// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Model/ChartLayout.h"
#include "Charts/Model/Colour.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Varneth::Charts {

/// Compares a strip as read with the colours its patches are expected to have, to catch a
/// strip read shifted by a patch or a misplaced sheet before the read goes on. A strip is
/// suspect when its mean CIEDE2000 from the expected colours exceeds the limit, or when the
/// strip read one patch further on or back would fit clearly better.
class StripCheck {
public:
    /// The limit hosts take unless told otherwise. A target generator's expected colours are
    /// its guess at the printer, often 10 to 20 off; a strip read one patch off is further
    /// still, since neighbours differ clearly.
    static constexpr double DefaultLimit = 25.0;

    /// `expected` by SAMPLE_ID (from the layout or a reference file); `limit` in dE00.
    StripCheck(std::map<std::string, Colour> expected, double limit)
        : expected_(std::move(expected)), limit_(limit) {}

    /// The expected colours of a layout's patches, where it has them.
    static std::map<std::string, Colour> FromLayout(const ChartLayout& layout);
    /// The colours of a reference file (CGATS with SAMPLE_ID and LAB_L/A/B or XYZ_X/Y/Z,
    /// D50). Throws ChartError (Kind::BadFile) when it cannot be used.
    static std::map<std::string, Colour> FromReference(const std::string& path);

    bool HasExpectations() const { return !expected_.empty(); }
    /// The expected colours by SAMPLE_ID, and the limit (dE00) they are held to.
    const std::map<std::string, Colour>& Expected() const { return expected_; }
    double Limit() const { return limit_; }
    /// What is wrong with the strip read as `measured` (CIELAB, in the strip's order),
    /// or nothing. `patches` are the strip's patches in order.
    std::optional<std::string> Check(const std::vector<const ChartPatch*>& patches,
                                     const std::vector<Colour>& measured) const;
    /// What Check says, and whether the strip fits its neighbours' expected colours clearly
    /// better one patch on or back (read off by a patch: a strip never to be kept, whatever
    /// the expected colours are) rather than only lying far from them.
    struct Finding {
        std::string text;
        bool shifted = false;
    };
    std::optional<Finding> Inspect(const std::vector<const ChartPatch*>& patches,
                                   const std::vector<Colour>& measured) const;

private:
    std::map<std::string, Colour> expected_;
    double limit_;
};

} // namespace Varneth::Charts
