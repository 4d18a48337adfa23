// SPDX-License-Identifier: MIT
// HostSystem's and ClassicNumbers' Win32 halves.
#include "System/HostSystem.h"
#include "Charts/Files/ClassicNumbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

using Varneth::Charts::ClassicNumbers;
using Varneth::Tools::q5t::HostSystem;

TEST(HostSystemWin32, ExecutableFolder) {
    const std::string folder = HostSystem::ExecutableFolder(nullptr);
    EXPECT_EQ(folder.substr(folder.find_last_of("\\/") + 1), "tests-q5t") << folder;
}

TEST(ClassicNumbersWin32, DecimalPointUnderAProcessLocaleWithACommaAndBackAfter) {
    if (std::setlocale(LC_ALL, "German_Germany.1252") == nullptr &&
        std::setlocale(LC_ALL, "de-DE") == nullptr) {
        GTEST_SKIP() << "no German locale";
    }
    auto format = [] {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        return std::string(text);
    };
    ASSERT_EQ(format(), "1,5");
    {
        ClassicNumbers classic;
        EXPECT_EQ(format(), "1.5");
        double value = 0;
        EXPECT_EQ(std::sscanf("2.25", "%lf", &value), 1);
        EXPECT_EQ(value, 2.25);
    }
    EXPECT_EQ(format(), "1,5");
    std::setlocale(LC_ALL, "C");
}
