// SPDX-License-Identifier: MIT
#include "System/HostSystem.h"

#include <vector>
#include <windows.h>

namespace Varneth::Tools::q5t {

std::string HostSystem::ExecutableFolder(const char* argv0) {
    std::vector<char> path(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            break;
        }
        if (length < path.size()) {
            const std::string self(path.data(), length);
            const std::size_t slash = self.find_last_of("\\/");
            return slash == std::string::npos ? std::string(".") : self.substr(0, slash);
        }
        path.resize(path.size() * 2);
    }
    const std::string self = argv0 ? argv0 : "";
    const std::size_t slash = self.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : self.substr(0, slash);
}

bool HostSystem::IsTerminal(Stream stream) {
    // A console answers GetConsoleMode; files and pipes do not.
    DWORD mode = 0;
    const HANDLE handle =
        GetStdHandle(stream == Stream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    return handle != INVALID_HANDLE_VALUE && handle != nullptr &&
           GetConsoleMode(handle, &mode) != 0;
}

const char* HostSystem::InstrumentSdkSearch() {
    return "the driver looks for the instrument SDK ostrel.dll in the application's folder and "
           "in System32, never in the current directory or along PATH: put it beside the "
           "application";
}

} // namespace Varneth::Tools::q5t
