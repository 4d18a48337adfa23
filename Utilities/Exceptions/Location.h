// SPDX-License-Identifier: MIT
#pragma once
#include <string>

namespace Varneth::Utilities::Exceptions {

/// The location text of a trace entry: scope + "::" + function + "(): " + file + ":" + line.
/// The file is cut to start at its last "/src/" or "\src\" when it holds one.
std::string MakeLocation(const std::string& scope, const std::string& function, const char* file,
                         int line);

} // namespace Varneth::Utilities::Exceptions
