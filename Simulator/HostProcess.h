// SPDX-License-Identifier: MIT
#pragma once
#include <string>

namespace q5sim {

/// The process the simulator runs in, as far as the simulated world needs to know it. Two
/// halves: Posix/ and Win32/.
class HostProcess {
public:
    /// Who this process is, for a holder's name: "process 4242 (q5t)".
    static std::string Identity();
    /// Ends the process at once, as SIGKILL does: no destructor, no exit handler, nothing
    /// flushed (on Windows TerminateProcess, exit code 137).
    [[noreturn]] static void Kill();
};

} // namespace q5sim
