// SPDX-License-Identifier: MIT
#include "Utilities/Files/ReplacementFile.h"

#include "Utilities/Files/ReplacementFileImpl.h"

#include <random>
#include <system_error>

namespace Varneth::Utilities::Files {

namespace {

std::string Quoted(const std::filesystem::path& path) {
    return "'" + path.u8string() + "'";
}

// Eight hexadecimal digits; names taken are skipped, so a planted file only costs a retry.
std::string RandomSuffix() {
    static thread_local std::mt19937 generator{std::random_device{}()};
    static const char digits[] = "0123456789abcdef";
    std::string suffix = ".part-";
    for (int i = 0; i < 8; ++i)
        suffix += digits[generator() & 15];
    return suffix;
}

void RemoveQuietly(const std::filesystem::path& path) noexcept {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

} // namespace

ReplacementFile::ReplacementFile(const std::filesystem::path& target, unsigned mode)
    : target_(target) {
    const std::string failure = "cannot create a file beside " + Quoted(target);
    for (int attempt = 0; attempt < 100 && !impl_; ++attempt) {
        std::filesystem::path candidate = target;
        candidate += RandomSuffix();
        impl_ = Impl::CreateNew(candidate, mode, failure);
        if (impl_)
            path_ = candidate;
    }
    if (!impl_)
        throw std::system_error(std::make_error_code(std::errc::file_exists), failure);
}

ReplacementFile::~ReplacementFile() {
    if (impl_) {
        impl_.reset();
        RemoveQuietly(path_);
    }
}

void ReplacementFile::Write(const void* data, std::size_t size) {
    if (!impl_)
        throw std::system_error(std::make_error_code(std::errc::bad_file_descriptor),
                                "cannot write " + Quoted(target_) + " once committed");
    impl_->Write(data, size, "cannot write " + Quoted(path_));
}

void ReplacementFile::Write(std::string_view bytes) {
    Write(bytes.data(), bytes.size());
}

void ReplacementFile::Commit() {
    if (!impl_)
        throw std::system_error(std::make_error_code(std::errc::bad_file_descriptor),
                                "cannot commit " + Quoted(target_) + " twice");
    impl_->SyncAndClose("cannot write " + Quoted(path_));
    Impl::RenameDurably(path_, target_, "cannot replace " + Quoted(target_));
    impl_.reset();
    path_ = target_;
}

const std::filesystem::path& ReplacementFile::Target() const {
    return target_;
}

const std::filesystem::path& ReplacementFile::Path() const {
    return path_;
}

void ReplacementFile::Replace(const std::filesystem::path& target, std::string_view bytes,
                              unsigned mode) {
    ReplacementFile file(target, mode);
    file.Write(bytes);
    file.Commit();
}

} // namespace Varneth::Utilities::Files
