#include "ReplaceFile.h"

#include "HostError.h"

#include <filesystem>

namespace Varneth::Tools::q5t {

void ReplaceFile(const std::string& path, const std::function<void(const std::string&)>& write) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    std::error_code error;
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), error);
        if (error) {
            throw HostError("cannot create the folder '" + target.parent_path().string() +
                                "': " + error.message(),
                            ExitHostFailure);
        }
    }
    const std::string aside = path + ".part";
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
        throw HostError("cannot replace '" + path + "': " + error.message(), ExitHostFailure);
    }
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, error) && !error;
}

void RefuseToOverwrite(const std::string& out, const std::string& written, const std::string& input,
                       const std::string& read, const std::string& option) {
    if (SameFile(out, input)) {
        throw HostError("the " + written + " would overwrite the " + read + " '" + input +
                            "': choose another " + option,
                        ExitUsage);
    }
}

} // namespace Varneth::Tools::q5t
