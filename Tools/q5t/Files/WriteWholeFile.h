// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <string_view>

namespace Varneth::Tools::q5t {

/// Writes `bytes` as the whole new content of PATH through a Utilities::Files::ReplacementFile
/// (a new file of a unique name beside it, created exclusively and never through a link,
/// synced and renamed over PATH), into a folder that must exist. Throws HostError
/// (ExitHostFailure) "cannot write 'PATH'" when it cannot.
void WriteWholeFile(const std::string& path, std::string_view bytes);

} // namespace Varneth::Tools::q5t
