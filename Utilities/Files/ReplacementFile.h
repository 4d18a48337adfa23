// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

namespace Varneth::Utilities::Files {

/// A new content for a file, written so that the file is always whole: the old content or
/// the new one, whether the writer fails, is killed or the machine loses power.
///
/// The content goes into a new file of a unique name in the target's folder, created
/// exclusively and never through a link (`O_CREAT|O_EXCL|O_NOFOLLOW`; `CREATE_NEW` on
/// Windows), so that nothing planted there is followed or emptied and two writers of one
/// target never share a file. Commit() syncs it, renames it over the target and syncs the
/// folder. A ReplacementFile destroyed without a successful Commit() removes its file and
/// leaves the target as it was.
///
/// Failures throw `std::system_error` whose text names the file and the system's reason
/// ("cannot create a file beside 'out/chart.ti3': Permission denied"). Not thread-safe:
/// one writer per object; any number of objects, also of one target, at once.
class ReplacementFile {
public:
    /// Creates the new file beside `target`; its folder must exist. `mode` is the new
    /// file's permission bits before the umask (POSIX; ignored on Windows).
    explicit ReplacementFile(const std::filesystem::path& target, unsigned mode = 0666);
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    /// Removes the new file when it was not committed.
    ~ReplacementFile();

    /// Appends `size` bytes.
    void Write(const void* data, std::size_t size);
    void Write(std::string_view bytes);

    /// Syncs the new file, renames it over the target and syncs the target's folder. When
    /// the writing or the rename fails, the target is unchanged and the new file is gone
    /// (once the object is destroyed); a failure to sync the folder comes after the rename.
    /// Once only.
    void Commit();

    const std::filesystem::path& Target() const;
    /// The new file's path until Commit(), for messages, and for a writer that can only
    /// write a file by its name (a library's save function): it may open the file there
    /// and write it, before Commit(), which syncs what it wrote.
    const std::filesystem::path& Path() const;

    /// Writes `bytes` as the whole new content of `target` (create, write, commit).
    static void Replace(const std::filesystem::path& target, std::string_view bytes,
                        unsigned mode = 0666);

    /// The platform's half: one open file and the calls on it.
    class Impl;

private:
    std::filesystem::path target_;
    std::filesystem::path path_;
    std::unique_ptr<Impl> impl_;
};

} // namespace Varneth::Utilities::Files
