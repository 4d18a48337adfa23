// SPDX-License-Identifier: MIT
#include "System/HostSystem.h"

#include <filesystem>
#include <unistd.h>

namespace Varneth::Tools::q5t {

std::string HostSystem::ExecutableFolder(const char* argv0) {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        self = std::filesystem::absolute(argv0 ? argv0 : "", error);
    }
    return self.parent_path().string();
}

bool HostSystem::IsTerminal(Stream stream) {
    return isatty(stream == Stream::Output ? STDOUT_FILENO : STDERR_FILENO) != 0;
}

const char* HostSystem::InstrumentSdkSearch() {
    return "the driver looks for the instrument SDK libostrel.so along LD_LIBRARY_PATH, beside "
           "itself and in the system's library folders: put it beside the driver or name its "
           "folder in LD_LIBRARY_PATH";
}

} // namespace Varneth::Tools::q5t
