// SPDX-License-Identifier: MIT
#pragma once
#include <string>

namespace Varneth::Charts {

/// A shared library loaded by path (libq5table.so, q5table.dll), unloaded at destruction.
/// One implementation per operating system (Posix/, Win32/), chosen at link time.
class SharedLibrary {
public:
    /// Loads `path` now, every symbol bound at once and none made visible to other
    /// libraries. Libraries it depends on are looked for in its own folder first, and so
    /// are the libraries it loads itself later (the instrument SDK beside the driver).
    /// Throws ChartError (Kind::Driver) with the system's reason when it cannot be
    /// loaded, and refuses a name without a folder (NotAPath): the system would search for
    /// it, and its search may take the current folder, where anyone may have put a file of
    /// that name. A relative path is the user's, read against the current folder.
    explicit SharedLibrary(const std::string& path);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    const std::string& Path() const { return path_; }

    /// The address of the function `name` in the library or, failing that, in one of the
    /// libraries it was linked against; null when neither has it.
    void* Find(const char* name) const;

private:
    /// The refusal of a name without a folder.
    static std::string NotAPath(const std::string& name) {
        return "cannot load the library '" + name +
               "': a name without a folder is not looked for; give its path (./" + name +
               " for the file in the current folder)";
    }

    std::string path_;
    void* handle_ = nullptr;
};

} // namespace Varneth::Charts
