// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Files/CgatsFile.h"
#include "Charts/Model/MeasuredPatch.h"

#include <string>
#include <vector>

namespace Varneth::Tools::q5t {

using Charts::CgatsHeader;

/// The two files of a measurement: the CGATS file and the picture of its patches.
struct ResultFiles {
    std::string cgats;
    std::string png;

    /// Writes both whole (ReplaceFile: a new file beside each, renamed over the old one),
    /// creating their folders. Throws HostError (ExitHostFailure) when a folder or a file
    /// cannot be written.
    void Write(const CgatsHeader& header, const std::vector<Charts::MeasuredPatch>& patches) const;

    /// Creates the folders and makes sure both files can be written there (CheckReplaceable),
    /// leaving no file behind. Throws HostError (ExitHostFailure) with the system's reason
    /// when they cannot.
    void CheckWritable() const;
};

} // namespace Varneth::Tools::q5t
