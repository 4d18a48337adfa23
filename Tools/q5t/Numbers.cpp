// SPDX-License-Identifier: MIT
#include "Numbers.h"

#include "HostError.h"
#include "Utilities/Tools/LexicalCast.h"

#include <cmath>

namespace Varneth::Tools::q5t {

using Varneth::Utilities::Tools::ClassicStringStream;

double ParseDecimal(const std::string& text, const std::string& what) {
    ClassicStringStream stream(text);
    double value = 0.0;
    stream >> value;
    if (text.empty() || stream.fail() || !stream.eof() || !std::isfinite(value)) {
        throw HostError(what + " must be a number, not '" + text + "'", ExitUsage);
    }
    return value;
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

std::string FormatFixed(double value, int decimals) {
    ClassicStringStream stream;
    stream.setf(std::ios::fixed);
    stream.precision(decimals);
    stream << value;
    std::string text = stream.str();
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) {
        text.erase(0, 1);
    }
    return text;
}

std::string FormatCompact(double value, int decimals) {
    std::string text = FormatFixed(value, decimals);
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    return text;
}

std::string CountOf(std::size_t count, const std::string& singular, const std::string& plural) {
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

std::string FormatIsoTime(std::time_t time) {
    // q5t runs on one thread: gmtime's shared result is safe here, and portable.
    const std::tm* utc = std::gmtime(&time);
    char text[32] = "1970-01-01T00:00:00Z";
    if (utc != nullptr) {
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", utc);
    }
    return text;
}

} // namespace Varneth::Tools::q5t
