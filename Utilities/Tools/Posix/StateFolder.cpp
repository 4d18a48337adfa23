// SPDX-License-Identifier: MIT
#include "Utilities/Tools/StateFolder.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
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

// What the kind, the owner and the mode bits say about who else can write there. A folder
// reached through a link is the folder linked to; a file must be one itself.
std::string Untrusted(const std::filesystem::path& path, bool folder) {
    struct stat status {};
    if ((folder ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status)) != 0)
        return " cannot be examined: " + std::generic_category().message(errno);
    if (folder ? !S_ISDIR(status.st_mode) : !S_ISREG(status.st_mode))
        return folder ? " is not a folder" : " is not a regular file";
    if (status.st_uid != ::geteuid())
        return " is not the user's own";
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return " is writable by group or others";
    return {};
}

} // namespace

void StateFolder::Create(const std::filesystem::path& folder) {
    std::error_code error;
    if (folder.empty() || std::filesystem::is_directory(folder, error))
        return;
    const std::filesystem::path parent = folder.parent_path();
    if (parent != folder)
        Create(parent);
    // 0700 whatever the umask, which can only take bits away.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::system_error(errno, std::generic_category(),
                                "cannot make '" + folder.u8string() + "'");
}

std::string StateFolder::UntrustedFolder(const std::filesystem::path& folder) {
    return Untrusted(folder, true);
}

std::string StateFolder::UntrustedFile(const std::filesystem::path& file) {
    return Untrusted(file, false);
}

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
