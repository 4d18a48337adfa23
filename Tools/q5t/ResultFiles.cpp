#include "ResultFiles.h"

#include "HostError.h"
#include "SwatchPicture.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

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

// Whether `path` can be written, trying it the way the file will be written: a file that
// is there is opened for appending (and left as it was), a missing one is created and
// removed again.
void CheckFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::is_directory(path, error)) {
        throw HostError("cannot write '" + path + "': it is a folder", ExitHostFailure);
    }
    const bool existed = fs::exists(path, error);
    errno = 0;
    std::ofstream file(path, std::ios::app | std::ios::binary);
    const int why = errno;
    if (!file.is_open()) {
        throw HostError("cannot write '" + path + "': " +
                            (why != 0 ? std::generic_category().message(why)
                                      : std::string("it cannot be opened")),
                        ExitHostFailure);
    }
    file.close();
    if (!existed) {
        fs::remove(path, error);
    }
}

} // namespace

void ResultFiles::CheckWritable() const {
    for (const std::string& path : {cgats, png}) {
        CreateParent(path);
        CheckFile(path);
    }
}

void ResultFiles::Write(const CgatsHeader& header,
                        const std::vector<MeasuredPatch>& patches) const {
    CreateParent(cgats);
    CgatsFile::Write(cgats, header, patches);
    CreateParent(png);
    SwatchPicture::Write(png, patches);
}

} // namespace Varneth::Tools::q5t
