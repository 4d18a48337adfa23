// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Model/MeasuredPatch.h"

#include <string>
#include <vector>

namespace Varneth::Charts {

/// What a CGATS file says about where its measurements come from.
struct CgatsHeader {
    std::string originator = "q5t";
    std::string descriptor;
    std::string instrumentation; ///< instrument and table serial numbers, when known
};

/// Measurement files in the CGATS.17 text format, through Little CMS: one set per patch
/// with SAMPLE_ID (1, 2, ...), SAMPLE_NAME ("A1", ...), LAB_L, LAB_A, LAB_B (D50) and
/// SPECTRAL_380 to SPECTRAL_730. Numbers are written and read with '.' as the decimal
/// separator, whatever locale the process runs in.
class CgatsFile {
public:
    /// Throws ChartError (Kind::CannotWrite) when the file cannot be written.
    static void Write(const std::string& path, const CgatsHeader& header,
                      const std::vector<MeasuredPatch>& patches);
    /// Reads the sets of a CGATS file. Patches need SAMPLE_NAME or SAMPLE_ID; LAB_* and
    /// SPECTRAL_* fields that are missing read as 0. Throws ChartError (Kind::BadFile)
    /// when the file cannot be read or parsed.
    static std::vector<MeasuredPatch> Read(const std::string& path);
    /// Whether every SPECTRAL_380 ... SPECTRAL_730 field is in the file.
    static bool HasSpectra(const std::string& path);
};

} // namespace Varneth::Charts
