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

} // namespace Varneth::Tools::q5t
