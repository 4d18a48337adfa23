// SPDX-License-Identifier: MIT
// q5t's command line: options anywhere, negative numbers as arguments, values in both forms.
#include "CommandLine.h"
#include "Failures/HostError.h"
#include "Output/Numbers.h"

#include <gtest/gtest.h>

using namespace Varneth::Tools::q5t;

TEST(CommandLineTest, SplitsCommandArgumentsAndOptions) {
    const CommandLine line = CommandLine::Parse(
        {"--verbose", "move", "-12.5", "--unit=in", "-.5", "--library", "/x/lib.so", "-h"});
    EXPECT_EQ(line.Command(), "move");
    EXPECT_EQ(line.Positionals(), (std::vector<std::string>{"-12.5", "-.5"}));
    EXPECT_EQ(line.Value("unit", "mm"), "in");
    EXPECT_EQ(line.Value("library", ""), "/x/lib.so");
    EXPECT_EQ(line.Value("cgats", "fallback"), "fallback");
    EXPECT_TRUE(line.Has("verbose"));
    EXPECT_TRUE(line.WantsHelp());
    EXPECT_FALSE(line.Has("usb"));
}

TEST(CommandLineTest, DoubleDashEndsTheOptionsAndSomeOptionsTakeMore) {
    const CommandLine line =
        CommandLine::Parse({"-V", "-q", "--option", "A=1", "measure", "--at", "-3", "4.5",
                            "--option=B=2", "--unit", "mm", "--unit", "in", "--", "--json", "-x"});
    EXPECT_EQ(line.Command(), "measure");
    EXPECT_TRUE(line.Has("version"));
    EXPECT_TRUE(line.Has("quiet"));
    EXPECT_FALSE(line.WantsJson());
    EXPECT_EQ(line.Positionals(), (std::vector<std::string>{"--json", "-x"}));
    EXPECT_EQ(line.Values("at"), (std::vector<std::string>{"-3", "4.5"}));
    // Repeatable options add up; the others keep the last value.
    EXPECT_EQ(line.Values("option"), (std::vector<std::string>{"A=1", "B=2"}));
    EXPECT_EQ(line.Values("unit"), (std::vector<std::string>{"in"}));
    EXPECT_EQ(CommandLine::Parse({"--", "--help"}).Command(), "--help");
}

TEST(CommandLineTest, RefusesWhatItDoesNotKnow) {
    const std::vector<std::vector<std::string>> lines = {
        {"info", "--colour"},
        {"info", "-x"},
        {"move", "1", "2", "--unit"},
        {"info", "--usb=1"},
        {"info", "--library=a", "--verbose=yes"},
        {"measure", "--at", "1"},
        {"info", "--json=yes"},
    };
    for (const auto& args : lines) {
        SCOPED_TRACE(args.back());
        try {
            CommandLine::Parse(args);
            ADD_FAILURE() << "accepted";
        } catch (const HostError& error) {
            EXPECT_EQ(error.GetExitCode(), ExitUsage);
        }
    }
}

TEST(CommandLineTest, DurationsAreToTheSecondInTheLargestUnitsThatFit) {
    const std::pair<double, const char*> cases[] = {
        {0.0, "0 s"},          {-3.0, "0 s"},         {59.4, "59 s"},
        {59.6, "1 min 0 s"},   {252.0, "4 min 12 s"}, {3599.4, "59 min 59 s"},
        {3600.0, "1 h 0 min"}, {3779.0, "1 h 3 min"}, {7229.0, "2 h 0 min"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(Duration(seconds), text) << seconds;
    }
}

TEST(CommandLineTest, NumbersAreWholeAndClassic) {
    EXPECT_DOUBLE_EQ(ParseDecimal("-12.25", "X"), -12.25);
    EXPECT_DOUBLE_EQ(ParseDecimal("1e2", "X"), 100.0);
    for (const char* bad : {"", "1,5", "12mm", "nan", "inf"}) {
        EXPECT_THROW(ParseDecimal(bad, "X"), HostError) << "'" << bad << "'";
    }
    EXPECT_EQ(ParseCount("8", "N", 1), 8);
    for (const char* bad : {"0", "-1", "2.5", "x", "1000001"}) {
        EXPECT_THROW(ParseCount(bad, "N", 1), HostError) << bad;
    }
    EXPECT_EQ(FormatFixed(-0.125, 2), "-0.12");
    EXPECT_EQ(FormatFixed(1234.5, 1), "1234.5");
    // Values that round to zero carry no sign.
    EXPECT_EQ(FormatFixed(-0.00004, 4), "0.0000");
    EXPECT_EQ(FormatFixed(-0.0, 2), "0.00");
    EXPECT_EQ(FormatFixed(-0.00051, 4), "-0.0005");
    EXPECT_EQ(CountOf(1, "patch", "patches"), "1 patch");
    EXPECT_EQ(CountOf(0, "patch", "patches"), "0 patches");
    EXPECT_EQ(FormatIsoTime(1795170900), "2026-11-20T10:35:00Z");
    EXPECT_EQ(FormatCompact(640.0, 2), "640");
    EXPECT_EQ(FormatCompact(25.19685, 4), "25.1969");
    EXPECT_EQ(FormatCompact(-0.5, 2), "-0.5");
    EXPECT_EQ(CountOf(2, "reading", "readings"), "2 readings");
}
