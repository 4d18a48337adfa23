// SPDX-License-Identifier: MIT
#pragma once
#include <filesystem>
#include <string>

namespace Varneth::Utilities::Tools {

/// The folder where the library keeps what it must remember about tables between
/// processes (the copies of their configuration blocks). The environment decides, read at
/// every call: `Q5TABLE_STATE_DIR` when set and not empty; otherwise on Windows
/// `%LOCALAPPDATA%\q5table`, elsewhere `$XDG_STATE_HOME/q5table` (an absolute
/// `XDG_STATE_HOME` only) or `~/.local/state/q5table`, the home folder taken from `HOME`,
/// else from the user database. The folder is the user's alone: made so, and trusted only
/// while nobody else can write into it.
class StateFolder {
public:
    /// The folder, or an empty path when the environment names none. Nothing is created.
    static std::filesystem::path Path();
    /// Makes `folder` and the folders above it that are missing, each new one for the user
    /// alone (0700 on POSIX, whatever the umask). An existing one is left as it is. Fails
    /// with std::system_error naming the folder that could not be made.
    static void Create(const std::filesystem::path& folder);
    /// Why `folder` may hold what somebody else wrote: " is not a folder", " is not the
    /// user's own", " is writable by group or others" (to follow its path in a message);
    /// empty when it is the user's alone. On Windows the user's profile guards it: empty
    /// unless it is not a folder.
    static std::string UntrustedFolder(const std::filesystem::path& folder);
    /// The same for a file in the folder, which must be a regular file itself, not a link:
    /// " is not a regular file", " is not the user's own", " is writable by group or
    /// others"; empty when it is the user's alone, and on Windows.
    static std::string UntrustedFile(const std::filesystem::path& file);
    /// The environment variable that overrides the default.
    static constexpr const char* OverrideVariable = "Q5TABLE_STATE_DIR";
};

} // namespace Varneth::Utilities::Tools
