// SPDX-License-Identifier: MIT
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace Varneth::Charts {

/// Writes PATH whole through a Utilities::Files::ReplacementFile: into a new file of a unique
/// name beside it, created exclusively and never through a link, then synced and renamed
/// over PATH, so that PATH always holds a whole file, the old one or the new one, whenever
/// the writer stops, and nothing planted beside it is followed. Creates the folder when
/// missing. `write` writes the new file at the path it is given (for writers that take only
/// a file name). Throws ChartError (Kind::CannotWrite) when the folder, the file or the
/// renaming fails; what `write` throws passes through. The new file is removed on every
/// failure.
void ReplaceFile(const std::string& path, const std::function<void(const std::string&)>& write);
/// The same with the new content in memory.
void ReplaceFile(const std::string& path, std::string_view bytes);

/// Whether two paths name one existing file (false when either does not exist).
bool SameFile(const std::string& a, const std::string& b);

/// Throws ChartError (Kind::Overwrite) when `out`, a file about to be written, is `input`,
/// a file the work reads: "the <written> would overwrite the <read> 'input'".
void RefuseToOverwrite(const std::string& out, const std::string& written, const std::string& input,
                       const std::string& read);

/// Makes sure that ReplaceFile can replace PATH, before work that would be lost when it
/// cannot (the table moving, a chart being read): creates the folder, refuses a PATH that
/// is a folder, and creates a new file beside it and removes it again. Throws ChartError
/// (Kind::CannotWrite) with the system's reason.
void CheckReplaceable(const std::string& path);

} // namespace Varneth::Charts
