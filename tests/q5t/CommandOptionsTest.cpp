// SPDX-License-Identifier: MIT
// Every command takes its own options and the global ones, and refuses any other before it
// touches the table; the declarations agree with each other and with the help texts that
// the man page and the bash completion read.
#include "CommandLine.h"
#include "Commands/CommandTable.h"
#include "Commands/GlobalOptions.h"
#include "Commands/HelpText.h"
#include "Failures/HostError.h"
#include "Q5tFixture.h"
#include "q5sim.h"

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

using Varneth::Tools::q5t::Command;
using Varneth::Tools::q5t::CommandLine;
using Varneth::Tools::q5t::CommandTable;
using Varneth::Tools::q5t::GlobalOptions;
using Varneth::Tools::q5t::HelpSection;
using Varneth::Tools::q5t::HelpText;
using Varneth::Tools::q5t::HostError;
using Varneth::Tools::q5t::OptionDeclaration;

namespace {

// Every option a command declares, by name.
std::map<std::string, const OptionDeclaration*> Declared(const Command& command) {
    std::map<std::string, const OptionDeclaration*> options;
    for (const HelpSection& section : command.Spec().help) {
        for (const OptionDeclaration& option : section.options) {
            EXPECT_TRUE(options.emplace(option.name, &option).second)
                << command.Name() << " declares --" << option.name << " twice";
        }
    }
    return options;
}

// The options a help text names where the bash completion looks for them: its usage line
// and the lines that begin with an option (q5t-completion.bash, _q5t_options).
std::set<std::string> NamedInHelp(const std::string& help) {
    std::set<std::string> names;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t first = line.find_first_not_of(' ');
        const bool optionLine = first != std::string::npos && first > 0 && line[first] == '-';
        if (line.rfind("Usage:", 0) != 0 && !optionLine) {
            continue;
        }
        for (char& c : line) {
            if (c == '[' || c == ']' || c == ',') {
                c = ' ';
            }
        }
        static const std::regex Option("--([a-z][a-z0-9-]*)(=.*)?");
        std::istringstream words(line);
        std::smatch match;
        for (std::string word; words >> word;) {
            if (std::regex_match(word, match, Option)) {
                names.insert(match[1]);
            }
        }
    }
    return names;
}

std::set<std::string> GlobalNames() {
    std::set<std::string> names;
    for (const HelpSection& section : GlobalOptions::Sections()) {
        for (const OptionDeclaration& option : section.options) {
            if (!option.name.empty()) {
                names.insert(option.name);
            }
        }
    }
    return names;
}

} // namespace

TEST(CommandOptionsTest, EveryNameHasOneArityAndNoCommandRedeclaresAGlobalOne) {
    for (const Command* command : CommandTable::All()) {
        for (const auto& [name, option] : Declared(*command)) {
            SCOPED_TRACE(command->Name() + " --" + name);
            EXPECT_EQ(GlobalOptions::Find(name), nullptr);
            const OptionDeclaration* parsed = CommandTable::AnyOption(name);
            ASSERT_NE(parsed, nullptr);
            EXPECT_EQ(parsed->arity, option->arity);
            EXPECT_FALSE(option->repeatable);
            EXPECT_TRUE(option->alias.empty());
        }
    }
}

TEST(CommandOptionsTest, TheHelpNamesWhatTheCommandTakesAndNothingElse) {
    // What the completion offers for a command is what the command accepts.
    const std::set<std::string> globals = GlobalNames();
    EXPECT_EQ(NamedInHelp("Usage: q5t\n" + GlobalOptions::Help()), globals);
    for (const Command* command : CommandTable::All()) {
        SCOPED_TRACE(command->Name());
        std::set<std::string> expected;
        for (const auto& [name, option] : Declared(*command)) {
            expected.insert(name);
        }
        std::set<std::string> named =
            NamedInHelp("Usage: q5t " + command->Name() + " " + command->Spec().usage + "\n\n" +
                        command->Details());
        for (const std::string& global : globals) {
            named.erase(global);
        }
        EXPECT_EQ(named, expected);
    }
}

TEST(CommandOptionsTest, AnOptionsLineComesFromItsDeclaration) {
    struct Case {
        OptionDeclaration option;
        std::string line;
    };
    const Case cases[] = {
        {{"usb", 0, "", "", "load it"}, "  --usb               load it\n"},
        {{"quiet", 0, "", "", "no progress", "-q"}, "  --quiet, -q         no progress\n"},
        // Twenty wide: the help two blanks further; wider, on a line of its own.
        {{"unit", 1, "mm|in|table", "mm", "unit (default {default}; or {default})"},
         "  --unit mm|in|table  unit (default mm; or mm)\n"},
        {{"no-calibrate-check", 0, "", "", "measure"}, "  --no-calibrate-check  measure\n"},
        {{"sim-noise", 1, "DE[,SEED]", "", "noise\nand seed"},
         "  --sim-noise DE[,SEED]\n                      noise\n                      and seed\n"},
        {{"retries", 1, "N", "2", "again up to N times\n(default {default})"},
         "  --retries N         again up to N times\n                      (default 2)\n"},
        {{"unit", 1, "U", "mm", ""}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HelpText::Option(c.option), c.line) << c.option.name;
    }
}

TEST(CommandOptionsTest, ALineKeptToItsCommandGivesItsDefaultsAndRefusesOthers) {
    const Command* scan = CommandTable::Find("scan");
    ASSERT_NE(scan, nullptr);
    CommandLine line = CommandLine::Parse({"--png", "x.png", "scan", "1", "2", "3", "4", "-q"});
    line.AcceptFor(*scan);
    EXPECT_EQ(line.Value("png"), "x.png");
    EXPECT_EQ(line.Value("cgats"), "out/scan.cgats");
    EXPECT_EQ(line.Value("unit"), "mm");
    EXPECT_EQ(line.Value("sim-placement"), "100,100,0,1");
    // Reading an option the command does not declare is a fault of q5t, not of the user.
    EXPECT_THROW(line.Value("paper"), std::logic_error);

    // The first of the foreign options, as it was given.
    CommandLine foreign = CommandLine::Parse({"--resume", "scan", "--paper=A3", "--dpi", "50"});
    try {
        foreign.AcceptFor(*scan);
        ADD_FAILURE() << "accepted";
    } catch (const HostError& error) {
        EXPECT_EQ(error.GetExitCode(), Varneth::Tools::q5t::ExitUsage);
        EXPECT_STREQ(error.what(), "scan takes no option '--resume' (see q5t scan --help)");
    }
}

TEST_F(Q5tFixture, ACommandRefusesAnotherCommandsOptionBeforeTheTableMoves) {
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const Case cases[] = {
        {{"home", "--paper", "A3", "--dpi", "9999", "--resume"},
         "q5t: home takes no option '--paper' (see q5t home --help)\n"},
        {{"--cgats=x.cgats", "move", "20", "30"},
         "q5t: move takes no option '--cgats' (see q5t move --help)\n"},
        {{"foil", "on", "--unit", "in"},
         "q5t: foil takes no option '--unit' (see q5t foil --help)\n"},
        {{"measure", "--at", "20", "30", "--calibrate", "--force"},
         "q5t: measure takes no option '--force' (see q5t measure --help)\n"},
        {{"flash", "backup", "--corners", "1,1", "2,2", "3,3", "block.bin"},
         "q5t: flash takes no option '--corners' (see q5t flash --help)\n"},
        {{"layout", "target.ti1", "--unit", "in"},
         "q5t: layout takes no option '--unit' (see q5t layout --help)\n"},
        {{"read-chart", "--layout", "chart.cgats", "--corners", "1,1", "2,2", "3,3", "--paper",
          "A4"},
         "q5t: read-chart takes no option '--paper' (see q5t read-chart --help)\n"},
        // --json is every command's, but the chart commands' results are files.
        {{"layout", "target.ti1", "--json"},
         "q5t: layout has no JSON output (--json is for info, position, devices, measure, "
         "option get, --version)\n"},
        {{"--json", "teach", "--layout", "chart.cgats"},
         "q5t: teach has no JSON output (--json is for info, position, devices, measure, option "
         "get, --version)\n"},
        {{"read-chart", "--layout", "chart.cgats", "--json"},
         "q5t: read-chart has no JSON output (--json is for info, position, devices, measure, "
         "option get, --version)\n"},
    };
    const std::pair<double, double> home = Home();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_EQ(outcome.err, c.says);
        EXPECT_EQ(outcome.out, "");
        std::pair<double, double> now;
        ASSERT_EQ(q5sim_head_position(0, &now.first, &now.second), 0);
        EXPECT_EQ(now, home);
    }
    // The global options go with every command, before it or after it.
    const Outcome global = Run({"--quiet", "move", "20", "30", "--json", "--verbose"});
    EXPECT_EQ(global.exitCode, 0) << global.err;
}
