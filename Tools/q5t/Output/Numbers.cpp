// SPDX-License-Identifier: MIT
#include "Output/Numbers.h"

#include "Failures/HostError.h"
#include "Utilities/Tools/LexicalCast.h"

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

} // namespace Varneth::Tools::q5t
