#include "ResultFiles.h"

#include "HostError.h"
#include "SwatchPicture.h"

#include <filesystem>

namespace Varneth::Tools::q5t {

namespace {

void CreateParent(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code error;
    if (!parent.empty()) {
        std::filesystem::create_directories(parent, error);
    }
    if (error) {
        throw HostError("cannot create the folder '" + parent.string() + "': " + error.message(),
                        ExitHostFailure);
    }
}

} // namespace

void ResultFiles::Write(const CgatsHeader& header,
                        const std::vector<MeasuredPatch>& patches) const {
    CreateParent(cgats);
    CgatsFile::Write(cgats, header, patches);
    CreateParent(png);
    SwatchPicture::Write(png, patches);
}

} // namespace Varneth::Tools::q5t
