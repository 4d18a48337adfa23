// SPDX-License-Identifier: MIT
#pragma once
#include <functional>
#include <string>

namespace Varneth::Charts {

/// Writes a file aside (beside it, as PATH.part) and renames it over PATH, so that PATH
/// always holds a whole file, the old one or the new one, whenever the writer stops. Creates
/// the folder when missing. `write` writes the file at the path it is given. Throws
/// ChartError (Kind::CannotWrite) when the folder, the file or the renaming fails; what
/// `write` throws passes through. The file aside is removed on every failure.
void ReplaceFile(const std::string& path, const std::function<void(const std::string&)>& write);

/// Whether two paths name one existing file (false when either does not exist).
bool SameFile(const std::string& a, const std::string& b);

/// Throws ChartError (Kind::Overwrite) when `out`, a file about to be written, is `input`,
/// a file the work reads: "the <written> would overwrite the <read> 'input'".
void RefuseToOverwrite(const std::string& out, const std::string& written, const std::string& input,
                       const std::string& read);

/// Makes sure that ReplaceFile can replace PATH, before work that would be lost when it
/// cannot (the table moving, a chart being read): creates the folder, refuses a PATH that
/// is a folder, and creates the file aside and removes it again. Throws ChartError
/// (Kind::CannotWrite) with the system's reason.
void CheckReplaceable(const std::string& path);

} // namespace Varneth::Charts
