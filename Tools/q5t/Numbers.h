#pragma once
#include <string>

namespace Varneth::Tools::q5t {

/// A decimal number in the classic notation ('.' as separator, whatever the locale); the
/// whole text must be the number. Throws HostError (ExitUsage) naming `what` otherwise.
double ParseDecimal(const std::string& text, const std::string& what);
/// A whole number >= `minimum`; throws HostError (ExitUsage) naming `what` otherwise.
int ParseCount(const std::string& text, const std::string& what, int minimum);
/// A number in the classic notation with `decimals` places.
std::string FormatFixed(double value, int decimals);

} // namespace Varneth::Tools::q5t
