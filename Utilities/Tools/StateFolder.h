// SPDX-License-Identifier: MIT
#pragma once
#include <filesystem>

namespace Varneth::Utilities::Tools {

/// The folder where the library keeps what it must remember about tables between
/// processes (the copies of their configuration blocks). The environment decides, read at
/// every call: `Q5TABLE_STATE_DIR` when set and not empty; otherwise on Windows
/// `%LOCALAPPDATA%\q5table`, elsewhere `$XDG_STATE_HOME/q5table` (an absolute
/// `XDG_STATE_HOME` only) or `~/.local/state/q5table`, the home folder taken from `HOME`,
/// else from the user database. Nothing is created here.
class StateFolder {
public:
    /// The folder, or an empty path when the environment names none.
    static std::filesystem::path Path();
    /// The environment variable that overrides the default.
    static constexpr const char* OverrideVariable = "Q5TABLE_STATE_DIR";
};

} // namespace Varneth::Utilities::Tools
