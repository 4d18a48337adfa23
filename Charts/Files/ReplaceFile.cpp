// SPDX-License-Identifier: MIT
#include "Charts/Files/ReplaceFile.h"

#include "Charts/ChartError.h"
#include "Utilities/Files/ReplacementFile.h"

#include <filesystem>
#include <system_error>

namespace Varneth::Charts {

namespace {

using Utilities::Files::ReplacementFile;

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

// The file replaced with what `fill` writes into it; the system's failures as the library's.
void Replace(const std::string& path, const std::function<void(ReplacementFile&)>& fill) {
    CreateFolderOf(std::filesystem::path(path));
    try {
        ReplacementFile file(path);
        fill(file);
        file.Commit();
    } catch (const std::system_error& error) {
        throw ChartError(ChartError::Kind::CannotWrite, error.what());
    }
}

} // namespace

void ReplaceFile(const std::string& path, const std::function<void(const std::string&)>& write) {
    // The writer opens the new file again by its name: it is the writer's own, made
    // exclusively under a name no one else knows, and the ReplacementFile's handle syncs
    // what the writer put into it.
    Replace(path, [&](ReplacementFile& file) { write(file.Path().string()); });
}

void ReplaceFile(const std::string& path, std::string_view bytes) {
    Replace(path, [&](ReplacementFile& file) { file.Write(bytes); });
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
    try {
        // Made and, uncommitted, removed again: the target stays as it is.
        const ReplacementFile probe(path);
    } catch (const std::system_error& failure) {
        throw ChartError(ChartError::Kind::CannotWrite,
                         "cannot write '" + path + "': " + failure.code().message());
    }
}

} // namespace Varneth::Charts
