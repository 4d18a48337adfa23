// SPDX-License-Identifier: MIT
#include "Files/WhiteBaseFile.h"

#include "Charts/Model/MeasuredPatch.h"
#include "Failures/HostError.h"
#include "Files/ReadFile.h"
#include "Files/WriteWholeFile.h"
#include "Output/Numbers.h"

#include <sstream>

namespace Varneth::Tools::q5t {

using Charts::FirstWavelength;
using Charts::SpectralBands;
using Charts::WavelengthStep;

std::vector<double> WhiteBaseFile::Read(const std::string& path) {
    std::istringstream file(ReadFile(path, std::string::npos));
    std::vector<double> values;
    std::string line;
    while (std::getline(file, line)) {
        // A measurement file may hold many spectra, of anything: only a file of one white
        // base is taken, so that no other numbers end up in the table by mistake.
        if (line.find("BEGIN_DATA") != std::string::npos || line.compare(0, 5, "CGATS") == 0) {
            throw HostError("'" + path + "' is a CGATS file; sync-white takes a file of " +
                                std::to_string(SpectralBands) +
                                " numbers, one white base (see q5t sync-white --help)",
                            ExitHostFailure);
        }
        std::istringstream tokens(line.substr(0, line.find('#')));
        std::string token;
        while (tokens >> token) {
            try {
                values.push_back(ParseDecimal(token, "a white-base value"));
            } catch (const HostError& error) {
                throw HostError("'" + path + "': " + error.what(), ExitHostFailure);
            }
        }
    }
    if (values.size() != SpectralBands) {
        throw HostError("'" + path + "' holds " + std::to_string(values.size()) +
                            " numbers; a white base has " + std::to_string(SpectralBands),
                        ExitHostFailure);
    }
    return values;
}

std::string WhiteBaseFile::Implausibility(const std::vector<double>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double value = values[i];
        if (value >= LowestPlausible && value <= HighestPlausible) {
            continue;
        }
        std::string text =
            "the value at " + std::to_string(FirstWavelength + WavelengthStep * int(i)) + " nm, " +
            FormatFixed(value, 4) + ", is no plausible reflectance of a white tile (" +
            FormatFixed(LowestPlausible, 1) + " to " + FormatFixed(HighestPlausible, 1) + ")";
        if (value >= 100.0 * LowestPlausible && value <= 100.0 * HighestPlausible) {
            text += "; per cent? divide by 100";
        }
        return text;
    }
    return "";
}

std::string WhiteBaseFile::Format(const std::vector<std::string>& values,
                                  const std::vector<std::string>& comments) {
    std::string text;
    for (const std::string& comment : comments) {
        text += "# " + comment + "\n";
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        text += values[i] + "\t# " + std::to_string(FirstWavelength + WavelengthStep * int(i)) +
                " nm\n";
    }
    return text;
}

void WhiteBaseFile::Write(const std::string& path, const std::vector<std::string>& values,
                          const std::vector<std::string>& comments) {
    WriteWholeFile(path, Format(values, comments));
}

} // namespace Varneth::Tools::q5t
