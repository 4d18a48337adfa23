// SPDX-License-Identifier: MIT
// The options every q5t command takes, run as processes: --version, help COMMAND, --,
// --quiet, --option, and the --json form of info, position and option get.
#include "Commands/CommandTable.h"
#include "Q5tFixture.h"
#include "q5sim.h"

#include <filesystem>
#include <sstream>

using Varneth::Tools::q5t::Command;
using Varneth::Tools::q5t::CommandTable;

namespace {

// Fails the test for every line of `text` that ends in a blank.
void ExpectNoTrailingBlanks(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_TRUE(line.empty() || (line.back() != ' ' && line.back() != '\t'))
            << "'" << line << "'";
    }
}

std::string SimulatedLibraryPath() {
    return std::filesystem::path(Q5T_LIB_DIR "/libq5table_sim.so.1").lexically_normal().string();
}

} // namespace

class GlobalOptionsTest : public Q5tFixture {};

TEST_F(GlobalOptionsTest, VersionNamesQ5tTheLibraryAndItsFile) {
    for (const char* option : {"--version", "-V"}) {
        const ProcessResult version = RunQ5t({option});
        ASSERT_EQ(version.exitCode, 0) << version.err;
        EXPECT_EQ(version.out, "q5t 1.1.0\nlibrary: Version 1.1.0  Build 92\nlibrary file: " +
                                   SimulatedLibraryPath() + "\n");
        EXPECT_EQ(version.err, "");
    }
    const ProcessResult json = RunQ5t({"--version", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const nlohmann::json parsed = ParseJson(json.out);
    EXPECT_EQ(parsed["q5t"], "1.1.0");
    EXPECT_EQ(parsed["library_version"], "Version 1.1.0  Build 92");
    EXPECT_EQ(parsed["library"], SimulatedLibraryPath());
    // Without a library to ask, q5t says so and fails as any command does.
    const ProcessResult missing = RunQ5t({"-V", "--library", "/nonexistent/libq5table.so"});
    EXPECT_EQ(missing.exitCode, 3);
    EXPECT_NE(missing.err.find("cannot load the library"), std::string::npos) << missing.err;
}

TEST_F(GlobalOptionsTest, HelpCommandEqualsTheCommandsHelp) {
    for (const Command* command : CommandTable::All()) {
        const std::string& name = command->Name();
        const ProcessResult help = RunQ5t({"help", name});
        EXPECT_EQ(help.exitCode, 0) << name;
        EXPECT_EQ(help.out, RunQ5t({name, "--help"}).out) << name;
        ExpectNoTrailingBlanks(help.out);
    }
    const ProcessResult unknown = RunQ5t({"help", "fly"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.err, "q5t: unknown command 'fly' (see q5t --help)\n");
    EXPECT_EQ(RunQ5t({"help"}).exitCode, 0);
}

TEST_F(GlobalOptionsTest, DoubleDashHandsTheRestOverAsArguments) {
    // Without it "--odd" is an unknown option; after it, a key the library is asked for.
    const ProcessResult option = RunQ5t({"option", "get", "--odd"});
    EXPECT_EQ(option.exitCode, 2);
    const ProcessResult argument = RunQ5t({"option", "get", "--", "--odd"});
    EXPECT_EQ(argument.exitCode, 1);
    EXPECT_NE(argument.err.find("Q5_GetOption(\"--odd\") failed"), std::string::npos)
        << argument.err;
}

TEST_F(GlobalOptionsTest, QuietKeepsResultsAndDropsConfirmations) {
    const ProcessResult foil = RunQ5t({"--quiet", "foil", "on"});
    EXPECT_EQ(foil.exitCode, 0) << foil.err;
    EXPECT_EQ(foil.out, "");
    EXPECT_EQ(foil.err, "");
    const ProcessResult moved = RunQ5t({"-q", "move", "40", "50"});
    EXPECT_EQ(moved.exitCode, 0) << moved.err;
    EXPECT_EQ(moved.out, "");
    const ProcessResult position = RunQ5t({"position", "-q"});
    EXPECT_EQ(position.out, "15.00 10.00 mm\n");
    const std::string block = folder_.File("table.block");
    const ProcessResult backup = RunQ5t({"-q", "flash", "backup", block});
    EXPECT_EQ(backup.exitCode, 0) << backup.err;
    EXPECT_EQ(backup.out, "");
    EXPECT_TRUE(std::filesystem::exists(block));
    // Failures are still told.
    const ProcessResult failed = RunQ5t({"-q", "move", "2000", "0"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.err.find("Position out of range."), std::string::npos) << failed.err;
}

TEST_F(GlobalOptionsTest, OptionsApplyInOrderBeforeTheCommand) {
    const ProcessResult speed = RunQ5t({"--option", "Q5TScanDelay=100", "option", "get",
                                        "Q5TScanDelay", "--option", "Q5TScanDelay=350"});
    EXPECT_EQ(speed.exitCode, 0) << speed.err;
    EXPECT_EQ(speed.out, "350\n");
    // Each run of the table starts from its defaults again.
    EXPECT_EQ(RunQ5t({"option", "get", "Q5TScanDelay"}).out, "200\n");
    // Visor coordinates lie at the firmware's fixed offset from the table's.
    EXPECT_EQ(RunQ5t({"--option", "Q5TIsVisorCoordinate=yes", "position"}).out, "40.00 -2.00 mm\n");

    const ProcessResult malformed = RunQ5t({"--option", "Q5TScanDelay", "info"});
    EXPECT_EQ(malformed.exitCode, 2);
    EXPECT_EQ(malformed.err, "q5t: --option takes KEY=VALUE, not 'Q5TScanDelay'\n");
    const ProcessResult refused = RunQ5t({"--option", "Q5TFirmwareVersion=1", "position"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("Can't set read only property 5201"), std::string::npos)
        << refused.err;
}

TEST_F(GlobalOptionsTest, JsonOfInfoPositionAndOptionGet) {
    const ProcessResult info = RunQ5t({"info", "--json"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    const nlohmann::json object = ParseJson(info.out);
    for (const char* key : {"library", "library_version", "table", "firmware",
                            "table_serial_number", "instrument_serial_number"}) {
        EXPECT_TRUE(object[key].is_string()) << key;
    }
    EXPECT_EQ(object["library_version"], "Version 1.1.0  Build 92");
    EXPECT_EQ(object["table"], "connected");
    EXPECT_EQ(object["table_serial_number"], "10000001");
    EXPECT_EQ(object["travel"], nlohmann::json::parse(R"({"unit": "mm", "x_min": 0, "x_max": 640,
                                                           "y_min": 0, "y_max": 460})"));
    for (const char* key :
         {"absolute_home_movements", "absolute_movements", "absolute_distance", "resets",
          "home_movements_since_reset", "movements_since_reset", "distance_since_reset"}) {
        EXPECT_TRUE(object["counters"][key].is_number()) << key;
    }

    const ProcessResult position = RunQ5t({"position", "--json", "--unit", "in"});
    ASSERT_EQ(position.exitCode, 0) << position.err;
    const nlohmann::json point = ParseJson(position.out);
    EXPECT_NEAR(point["x"].get<double>(), 15.0 / 25.4, 1e-4);
    EXPECT_NEAR(point["y"].get<double>(), 10.0 / 25.4, 1e-4);
    EXPECT_EQ(point["unit"], "in");

    const ProcessResult option = RunQ5t({"option", "get", "Q5TVersion", "--json"});
    ASSERT_EQ(option.exitCode, 0) << option.err;
    // The value as the library gives it, blanks included.
    EXPECT_EQ(
        ParseJson(option.out),
        nlohmann::json::parse(R"({"key": "Q5TVersion", "value": "Version 1.1.0  Build 92  "})"));
    // A failure prints no JSON: stdout stays empty, the error goes to stderr.
    const ProcessResult failed = RunQ5t({"option", "get", "NoSuchKey", "--json"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.out, "");
}

TEST_F(GlobalOptionsTest, InfoGivesTravelAndUnitsWithoutTrailingBlanks) {
    const ProcessResult info = RunQ5t({"info"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_TRUE(HasField(info.out, "travel", "x 0\u2013640 mm, y 0\u2013460 mm")) << info.out;
    ExpectNoTrailingBlanks(info.out);
    std::istringstream lines(info.out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("distance") != std::string::npos) {
            EXPECT_EQ(line.substr(line.size() - 3), " mm") << line;
        }
    }
    const ProcessResult inches = RunQ5t({"info", "--unit", "in"});
    EXPECT_TRUE(HasField(inches.out, "travel", "x 0\u201325.1969 in, y 0\u201318.1102 in"))
        << inches.out;
    // Opened without an instrument, the table has no instrument serial number to show.
    const ProcessResult bare = RunQ5t({"--option", "Q5TUseableWithoutQ5=yes", "info"});
    EXPECT_TRUE(HasField(bare.out, "instrument serial", "none")) << bare.out;
    ExpectNoTrailingBlanks(bare.out);
}
