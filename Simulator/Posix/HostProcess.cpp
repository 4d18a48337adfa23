// SPDX-License-Identifier: MIT
#include "HostProcess.h"

#include <csignal>
#include <fstream>
#include <unistd.h>

namespace q5sim {

std::string HostProcess::Identity() {
    std::string text = "process " + std::to_string(::getpid());
    // Linux names the program in /proc; elsewhere the number alone says enough.
    std::ifstream comm("/proc/self/comm");
    std::string name;
    if (std::getline(comm, name) && !name.empty())
        text += " (" + name + ")";
    return text;
}

void HostProcess::Kill() {
    ::kill(::getpid(), SIGKILL);
    // SIGKILL cannot be caught: nothing runs after it is delivered.
    for (;;)
        ::pause();
}

} // namespace q5sim
