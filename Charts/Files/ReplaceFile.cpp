// SPDX-License-Identifier: MIT
#include "Charts/Files/ReplaceFile.h"

#include "Charts/ChartError.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace Varneth::Charts {

namespace {

void CreateFolderOf(const std::filesystem::path& target) {
    std::error_code error;
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path(), error);
        if (error) {
            throw ChartError(ChartError::Kind::CannotWrite, "cannot create the folder '" +
                                                                target.parent_path().string() +
                                                                "': " + error.message());
        }
    }
}

std::string Aside(const std::string& path) {
    return path + ".part";
}

} // namespace

void ReplaceFile(const std::string& path, const std::function<void(const std::string&)>& write) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    std::error_code error;
    CreateFolderOf(target);
    const std::string aside = Aside(path);
    try {
        write(aside);
    } catch (...) {
        fs::remove(aside, error);
        throw;
    }
    fs::rename(aside, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(aside, ignored);
        throw ChartError(ChartError::Kind::CannotWrite,
                         "cannot replace '" + path + "': " + error.message());
    }
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, error) && !error;
}

void RefuseToOverwrite(const std::string& out, const std::string& written, const std::string& input,
                       const std::string& read) {
    if (SameFile(out, input)) {
        throw ChartError(ChartError::Kind::Overwrite,
                         "the " + written + " would overwrite the " + read + " '" + input + "'");
    }
}

void CheckReplaceable(const std::string& path) {
    namespace fs = std::filesystem;
    CreateFolderOf(fs::path(path));
    std::error_code error;
    if (fs::is_directory(path, error)) {
        throw ChartError(ChartError::Kind::CannotWrite,
                         "cannot write '" + path + "': it is a folder");
    }
    const std::string aside = Aside(path);
    errno = 0;
    std::ofstream file(aside, std::ios::out | std::ios::binary);
    const int why = errno;
    if (!file.is_open()) {
        throw ChartError(ChartError::Kind::CannotWrite,
                         "cannot write '" + path + "': " +
                             (why != 0 ? std::generic_category().message(why)
                                       : std::string("it cannot be created")));
    }
    file.close();
    fs::remove(aside, error);
}

} // namespace Varneth::Charts
