// SPDX-License-Identifier: MIT
#pragma once
#include "Failures/HostError.h"

#include <string>

namespace Varneth::Tools::q5t {

/// How a failed library call reads for a user. The library's last error can run over
/// several lines (the class of the failure on the second) and conversion failures name
/// C++ types; at the default verbosity q5t shows the message alone, in plain words.
class FailureText {
public:
    static std::string FirstLine(const std::string& text);
    /// The library's message for a user: its first line, with a failed number conversion
    /// ("lexical_cast(): fail to convert 'abc' from ... to int") said plainly ("'abc' is not
    /// a whole number").
    static std::string Message(const std::string& lastError);
    /// "Q5_SetPosition failed with code 102: Position out of range."
    static std::string Summary(const CallError& error);
};

} // namespace Varneth::Tools::q5t
