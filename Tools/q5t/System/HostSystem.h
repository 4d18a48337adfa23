// SPDX-License-Identifier: MIT
#pragma once
#include <string>

namespace Varneth::Tools::q5t {

/// What q5t asks of the operating system besides loading libraries: where its own
/// executable lies, whether a standard stream is a terminal, and where the driver looks for
/// the instrument SDK on this system. One
/// implementation per operating system (Posix/, Win32/), chosen at link time.
class HostSystem {
public:
    enum class Stream { Output, Error };

    /// The folder of the running executable, for finding the libraries installed with it.
    /// Falls back to the folder of `argv0` when the system cannot tell.
    static std::string ExecutableFolder(const char* argv0);

    /// Whether the stream goes to an interactive terminal (or console), not a file or pipe.
    static bool IsTerminal(Stream stream);

    /// One line for a user whose driver cannot load the instrument SDK: where the driver
    /// looks for it and how to point it at one.
    static const char* InstrumentSdkSearch();
};

} // namespace Varneth::Tools::q5t
