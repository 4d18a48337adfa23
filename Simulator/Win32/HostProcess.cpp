// SPDX-License-Identifier: MIT
#include "HostProcess.h"

#include <windows.h>

namespace q5sim {

std::string HostProcess::Identity() {
    std::string text = "process " + std::to_string(GetCurrentProcessId());
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        const std::string file(path, length);
        text += " (" + file.substr(file.find_last_of("\\/") + 1) + ")";
    }
    return text;
}

void HostProcess::Kill() {
    // The exit code a shell reports for a process ended by SIGKILL.
    TerminateProcess(GetCurrentProcess(), 137);
    for (;;)
        Sleep(INFINITE);
}

} // namespace q5sim
