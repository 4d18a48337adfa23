#pragma once
#include <string>

namespace Varneth::Tools::q5t {

/// A decimal number in the classic notation ('.' as separator, whatever the locale); the
/// whole text must be the number. Throws HostError (ExitUsage) naming `what` otherwise.
double ParseDecimal(const std::string& text, const std::string& what);
/// A whole number >= `minimum`; throws HostError (ExitUsage) naming `what` otherwise.
int ParseCount(const std::string& text, const std::string& what, int minimum);
/// A number in the classic notation with `decimals` places; a value that rounds to zero
/// prints without a sign ("0.00", never "-0.00").
std::string FormatFixed(double value, int decimals);
/// As FormatFixed, without trailing zeros: "640", "25.1969", "0.5".
std::string FormatCompact(double value, int decimals);
/// A count with its noun: "1 patch", "2 patches", "0 patches".
std::string CountOf(long long count, const std::string& singular, const std::string& plural);

} // namespace Varneth::Tools::q5t
