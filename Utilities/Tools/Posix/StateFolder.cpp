// SPDX-License-Identifier: MIT
#include "Utilities/Tools/StateFolder.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace Varneth::Utilities::Tools {

namespace {

std::filesystem::path FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::filesystem::path(value) : std::filesystem::path();
}

// A host started with an emptied environment (a service, a test harness) still has a home.
std::filesystem::path HomeFolder() {
    std::filesystem::path home = FromEnvironment("HOME");
    if (!home.empty())
        return home;
    const struct passwd* user = getpwuid(getuid());
    if (user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] != '\0')
        return std::filesystem::path(user->pw_dir);
    return {};
}

} // namespace

std::filesystem::path StateFolder::Path() {
    const std::filesystem::path chosen = FromEnvironment(OverrideVariable);
    if (!chosen.empty())
        return chosen;
    // The base directory rules leave out relative values.
    const std::filesystem::path state = FromEnvironment("XDG_STATE_HOME");
    if (state.is_absolute())
        return state / "q5table";
    const std::filesystem::path home = HomeFolder();
    if (home.empty())
        return {};
    return home / ".local" / "state" / "q5table";
}

} // namespace Varneth::Utilities::Tools
