// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Model/NumberText.h"

#include <string>

namespace Varneth::Tools::q5t {

// Numbers written as the chart library writes them, in every text of q5t.
using Charts::CountOf;
using Charts::FormatCompact;
using Charts::FormatFixed;
using Charts::FormatIsoTime;

/// A decimal number in the classic notation ('.' as separator, whatever the locale); the
/// whole text must be the number. Throws HostError (ExitUsage) naming `what` otherwise.
double ParseDecimal(const std::string& text, const std::string& what);
/// A whole number >= `minimum`; throws HostError (ExitUsage) naming `what` otherwise.
int ParseCount(const std::string& text, const std::string& what, int minimum);
/// A length of time to the second, for people: "42 s", "4 min 12 s", "1 h 3 min".
std::string Duration(double seconds);

} // namespace Varneth::Tools::q5t
