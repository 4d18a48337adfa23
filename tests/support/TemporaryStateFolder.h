// SPDX-License-Identifier: MIT
#pragma once
// A state folder of the test's own: the library keeps the copies of the tables'
// configuration blocks there instead of in the user's (or another test's) folder.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

class TemporaryStateFolder {
public:
    static constexpr const char* Variable = "Q5TABLE_STATE_DIR";

    /// Creates an empty folder for the user alone below the system's temporary folder and
    /// points the library at it (or, with `create` false, at a folder that does not exist yet).
    explicit TemporaryStateFolder(bool create = true) {
        if (const char* old = std::getenv(Variable))
            previous_ = old;
        std::mt19937_64 random(
            std::random_device{}() ^
            static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        path_ =
            std::filesystem::temp_directory_path() / ("q5table-state-" + std::to_string(random()));
        // The library trusts a state folder only while it is the user's alone.
        if (create) {
            std::filesystem::create_directories(path_);
            std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
        }
        Set(path_.string());
    }
    ~TemporaryStateFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
        if (previous_)
            Set(*previous_);
        else
            Unset();
    }
    TemporaryStateFolder(const TemporaryStateFolder&) = delete;
    TemporaryStateFolder& operator=(const TemporaryStateFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    static void Set(const std::string& value) {
#ifdef _WIN32
        _putenv_s(Variable, value.c_str());
#else
        setenv(Variable, value.c_str(), 1);
#endif
    }
    static void Unset() {
#ifdef _WIN32
        _putenv_s(Variable, "");
#else
        unsetenv(Variable);
#endif
    }

private:
    std::filesystem::path path_;
    std::optional<std::string> previous_;
};
