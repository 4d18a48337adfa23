// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <vector>

namespace Varneth::Tools::q5t {

/// A white base as a file: the 36 reflectance values of the table's white tile, 380 to
/// 730 nm in 10 nm steps, as numbers separated by blanks or line ends ('.' as the decimal
/// separator); '#' starts a comment that runs to the end of its line. What `q5t white show`
/// prints and `q5t sync-white` saves as its backup is such a file.
class WhiteBaseFile {
public:
    /// The lowest and highest value a white tile's reflectance factor may plausibly have:
    /// a white tile reflects most of the light at every wavelength, a fluorescent one a
    /// little more than all of it. Outside, the values are more likely per cent, another
    /// tile's or no white base at all.
    static constexpr double LowestPlausible = 0.3;
    static constexpr double HighestPlausible = 1.2;

    /// The 36 values of the file. Throws HostError (ExitHostFailure) when it cannot be read,
    /// is a CGATS file, holds something that is not a number, or not 36 of them.
    static std::vector<double> Read(const std::string& path);
    /// Empty when every value lies in the plausible range; otherwise what is wrong with the
    /// first that does not.
    static std::string Implausibility(const std::vector<double>& values);
    /// The file's text: each comment line after a '#', then one value a line with its
    /// wavelength as a comment. `values` are written as they are given.
    static std::string Format(const std::vector<std::string>& values,
                              const std::vector<std::string>& comments);
    /// Writes Format's text to `path`, whole (WriteWholeFile). Throws HostError
    /// (ExitHostFailure) when it cannot.
    static void Write(const std::string& path, const std::vector<std::string>& values,
                      const std::vector<std::string>& comments);
};

} // namespace Varneth::Tools::q5t
