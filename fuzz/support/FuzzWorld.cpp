// SPDX-License-Identifier: MIT
#include "FuzzWorld.h"

#include "FuzzUsb.h"
#include "q5sim.h"
#include "q5table.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace q5fuzz {

namespace {

std::filesystem::path& StateFolder() {
    static std::filesystem::path folder;
    return folder;
}

void RemoveStateFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(StateFolder(), ignored);
}

} // namespace

void UsePrivateStateFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "q5fuzz-state-XXXXXX").string();
    Require(mkdtemp(pattern.data()) != nullptr, "cannot make a state folder");
    StateFolder() = pattern;
    Require(setenv("Q5TABLE_STATE_DIR", pattern.c_str(), 1) == 0, "cannot set the state folder");
    unsetenv("Q5SIM_STATE");
    std::atexit(RemoveStateFolder);
}

void EmptyStateFolder() {
    std::error_code error;
    std::vector<std::filesystem::path> entries;
    for (std::filesystem::directory_iterator it(StateFolder(), error), end; !error && it != end;
         it.increment(error))
        entries.push_back(it->path());
    for (const auto& entry : entries)
        std::filesystem::remove_all(entry, error);
}

bool StateFolderHoldsAnything() {
    std::error_code error;
    std::filesystem::directory_iterator it(StateFolder(), error);
    return !error && it != std::filesystem::directory_iterator();
}

void StartOver() {
    Q5_SetOption("Reset", "All");
    q5sim_reset();
    EmptyStateFolder();
}

} // namespace q5fuzz
