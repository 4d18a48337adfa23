// SPDX-License-Identifier: MIT
#include "Output/Numbers.h"

#include "Failures/HostError.h"
#include "Utilities/Tools/LexicalCast.h"

#include <algorithm>
#include <cmath>

namespace Varneth::Tools::q5t {

using Varneth::Utilities::Tools::ClassicStringStream;

double ParseDecimal(const std::string& text, const std::string& what) {
    const std::optional<double> value = Charts::ParseNumber(text);
    if (!value) {
        throw HostError(what + " must be a number, not '" + text + "'", ExitUsage);
    }
    return *value;
}

int ParseCount(const std::string& text, const std::string& what, int minimum) {
    ClassicStringStream stream(text);
    long value = 0;
    stream >> value;
    if (text.empty() || stream.fail() || !stream.eof() || value < minimum || value > 100000) {
        throw HostError(what + " must be a whole number of at least " + std::to_string(minimum) +
                            ", not '" + text + "'",
                        ExitUsage);
    }
    return static_cast<int>(value);
}

std::string Duration(double seconds) {
    const long whole = std::lround(std::max(0.0, seconds));
    if (whole < 60) {
        return std::to_string(whole) + " s";
    }
    if (whole < 3600) {
        return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
    }
    const long minutes = (whole + 30) / 60;
    return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

} // namespace Varneth::Tools::q5t
