// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Model/ChartLayout.h"
#include "Charts/Model/Colour.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Varneth::Charts {

/// What a printer is known to print device values as, for ordering a layout by colours
/// measured rather than guessed: an earlier measurement file of the printer (CGATS with the
/// target's device fields and LAB_L/A/B or XYZ_X/Y/Z, such as a .ti3 read on the table),
/// whose patches are found by their device values, or an ICC profile of the printer, whose
/// device-to-colour table Little CMS applies (relative colorimetric, CIELAB D50).
class ReferenceColours {
public:
    /// Reads `path` for device values in `space`. Throws ChartError (Kind::BadFile) for a
    /// file that is neither a measurement file nor a profile of device values to colours,
    /// or that holds another device space than `space`, naming the file and what it lacks.
    static ReferenceColours Load(const std::string& path, const DeviceSpace& space);

    /// The colour of `device` (0 to 100 per channel): from the profile, or the measurement
    /// file's for exactly these values (to 0.0001); nothing when the file has none.
    std::optional<Colour> Lab(const std::vector<double>& device) const;
    /// "a measurement file" or "an ICC profile".
    std::string Kind() const;
    /// The file's name without its folder.
    const std::string& Name() const { return name_; }

private:
    ReferenceColours() = default;
    static std::string Key(const std::vector<double>& device);

    std::string name_;
    DeviceSpace space_;
    std::shared_ptr<void> transform_;        ///< the profile's, when it is one
    std::map<std::string, Colour> measured_; ///< by device values, when it is a measurement file
};

} // namespace Varneth::Charts
