// SPDX-License-Identifier: MIT
#include "Utilities/Tools/StateFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using Varneth::Utilities::Tools::StateFolder;

namespace {

// Sets (or, with nullopt, removes) environment variables for one test and puts them back.
class Environment {
public:
    ~Environment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            Put(it->first, it->second);
    }
    void Set(const std::string& name, const std::optional<std::string>& value) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        Put(name, value);
    }

private:
    static void Put(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
        _putenv_s(name.c_str(), value ? value->c_str() : "");
#else
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
#endif
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

using Value = std::optional<std::string>;

} // namespace

#ifndef _WIN32
TEST(StateFolder, FollowsTheOverrideThenTheBaseDirectoryRulesThenTheHome) {
    struct Case {
        Value override_, state, home;
        std::string expected;
    };
    const Case cases[] = {
        {"/srv/q5", "/var/state", "/home/u", "/srv/q5"},
        // An empty override counts as none.
        {"", "/var/state", "/home/u", "/var/state/q5table"},
        {std::nullopt, "/var/state", "/home/u", "/var/state/q5table"},
        // The base directory rules leave out a relative XDG_STATE_HOME.
        {std::nullopt, "state", "/home/u", "/home/u/.local/state/q5table"},
        {std::nullopt, "", "/home/u", "/home/u/.local/state/q5table"},
        {std::nullopt, std::nullopt, "/home/u", "/home/u/.local/state/q5table"},
        // A relative override is taken as it is: the host chose it.
        {"rel/dir", std::nullopt, "/home/u", "rel/dir"},
    };
    for (const Case& c : cases) {
        Environment environment;
        environment.Set(StateFolder::OverrideVariable, c.override_);
        environment.Set("XDG_STATE_HOME", c.state);
        environment.Set("HOME", c.home);
        EXPECT_EQ(StateFolder::Path().string(), c.expected) << c.expected;
    }
}

TEST(StateFolder, WithoutHomeInTheEnvironmentTheUsersHomeStillCounts) {
    Environment environment;
    environment.Set(StateFolder::OverrideVariable, std::nullopt);
    environment.Set("XDG_STATE_HOME", std::nullopt);
    environment.Set("HOME", std::nullopt);
    const std::filesystem::path path = StateFolder::Path();
    // The user database of the machine decides the home; the rest is fixed.
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(path.is_absolute()) << path;
    EXPECT_EQ(path.filename(), "q5table");
    EXPECT_EQ(path.parent_path().filename(), "state");
    EXPECT_EQ(path.parent_path().parent_path().filename(), ".local");
}
#else
TEST(StateFolder, FollowsTheOverrideThenTheLocalApplicationData) {
    Environment environment;
    environment.Set(StateFolder::OverrideVariable, "C:\\q5");
    environment.Set("LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local");
    EXPECT_EQ(StateFolder::Path().string(), "C:\\q5");
    environment.Set(StateFolder::OverrideVariable, std::nullopt);
    EXPECT_EQ(StateFolder::Path().string(), "C:\\Users\\u\\AppData\\Local\\q5table");
    environment.Set("LOCALAPPDATA", std::nullopt);
    EXPECT_TRUE(StateFolder::Path().empty());
}
#endif
