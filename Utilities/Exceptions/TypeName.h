// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <typeinfo>

namespace Varneth::Utilities::Exceptions {

/// The readable (demangled) name of a run-time type, as it appears in messages.
std::string TypeName(const std::type_info& type);

} // namespace Varneth::Utilities::Exceptions
