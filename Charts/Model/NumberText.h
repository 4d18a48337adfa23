// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <ctime>
#include <optional>
#include <string>

namespace Varneth::Charts {

/// A decimal number in the classic notation ('.' as separator, whatever the locale); the
/// whole text must be the number, and a finite one. Nothing otherwise.
std::optional<double> ParseNumber(const std::string& text);
/// A number in the classic notation with `decimals` places; a value that rounds to zero is
/// written without a sign ("0.0000", never "-0.0000").
std::string FormatFixed(double value, int decimals);
/// As FormatFixed, without trailing zeros: "640", "25.1969", "0.5".
std::string FormatCompact(double value, int decimals);
/// "1 patch", "3 patches": the count with the noun that agrees with it.
std::string CountOf(std::size_t count, const std::string& singular, const std::string& plural);
/// A calendar time as ISO 8601 in UTC, "2026-11-20T10:15:00Z". Safe on any thread.
std::string FormatIsoTime(std::time_t time);

} // namespace Varneth::Charts
