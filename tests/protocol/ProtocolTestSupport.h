// SPDX-License-Identifier: MIT
#pragma once
// Small helpers shared by the protocol suites.
#include "Utilities/Exceptions/TraceableException.h"

#include <functional>
#include <string>
#include <typeinfo>

namespace q5protocol {

/// The outcome of an operation: "" when it succeeded, otherwise the failure's class and text
/// as "Class: text".
std::string Failure(const std::function<void()>& operation);

/// The frame a controller answers with: ':', the kind, the letters, the rest, its checksum
/// digits and CR.
std::string AnswerFrame(char kind, const std::string& letters, const std::string& rest);

/// The command frame of these letters and parameters.
std::string CommandFrame(const std::string& lettersAndParameters);

} // namespace q5protocol
