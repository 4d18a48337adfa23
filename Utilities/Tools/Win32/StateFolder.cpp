// SPDX-License-Identifier: MIT
#include "Utilities/Tools/StateFolder.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace Varneth::Utilities::Tools {

namespace {

// The wide form, so that a user name outside the code page still gives a usable path.
std::filesystem::path FromEnvironment(const char* name) {
    const std::wstring wide(name, name + std::char_traits<char>::length(name));
    const wchar_t* value = _wgetenv(wide.c_str());
    return value != nullptr ? std::filesystem::path(value) : std::filesystem::path();
}

} // namespace

// The folder lies in the user's profile, whose access rules keep other users out.
void StateFolder::Create(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        throw std::system_error(error, "cannot make '" + folder.u8string() + "'");
}

// Only the kind is left to check.
std::string StateFolder::UntrustedFolder(const std::filesystem::path& folder) {
    std::error_code error;
    return std::filesystem::is_directory(folder, error) ? std::string() : " is not a folder";
}

std::string StateFolder::UntrustedFile(const std::filesystem::path&) {
    return {};
}

std::filesystem::path StateFolder::Path() {
    const std::filesystem::path chosen = FromEnvironment(OverrideVariable);
    if (!chosen.empty())
        return chosen;
    const std::filesystem::path local = FromEnvironment("LOCALAPPDATA");
    if (local.empty())
        return {};
    return local / "q5table";
}

} // namespace Varneth::Utilities::Tools
