// SPDX-License-Identifier: MIT
// q5t's view of the library's option keys: the library's own list, printed by q5t option
// list, where "did you mean" looks for a misspelt key (tests/acceptance/OptionListTest.cpp
// checks the list against the library).
#include "Table/LibraryOptions.h"
#include "Charts/Table/HostLibrary.h"
#include "Q5tFixture.h"
#include "Table/TableSession.h"

using Varneth::Charts::HostLibrary;
using Varneth::Tools::q5t::LibraryOptions;
using Varneth::Tools::q5t::TableSession;

class LibraryOptionsTest : public Q5tFixture {
protected:
    LibraryOptions Listed() {
        HostLibrary library(SimulatedLibrary());
        TableSession session(library);
        return LibraryOptions::Read(session);
    }
};

TEST_F(LibraryOptionsTest, TheLibrarysListWithFamiliesAndSettingsBeforeTheTable) {
    const LibraryOptions options = Listed();
    ASSERT_GT(options.Keys().size(), 40u);
    const LibraryOptions::Key* flash = options.Find("Q5TFlash_1013");
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->key, "Q5TFlash_<id>");
    EXPECT_EQ(options.Find("5010")->key, "<id>");
    EXPECT_EQ(options.Find("4999"), nullptr);
    EXPECT_EQ(options.Find("Q5TFlash_"), nullptr);
    const LibraryOptions::Key* useable = options.Find("Q5TUseableWithoutQ5");
    ASSERT_NE(useable, nullptr);
    EXPECT_TRUE(useable->beforeTable && useable->readable && useable->settable);
    EXPECT_EQ(useable->owner, "library");
    EXPECT_FALSE(options.Find("Q5TMoveSpeed")->beforeTable);
    EXPECT_EQ(LibraryOptions::AccessText(*options.Find("Q5TFirmwareVersion")), "get");
    EXPECT_EQ(LibraryOptions::AccessText(*options.Find("Reset")), "set");
    EXPECT_EQ(LibraryOptions::AccessText(*options.Find("Q5TMoveSpeed")), "get, set");
    // Lines of another shape are no keys.
    EXPECT_TRUE(LibraryOptions::Parse("A\ttable\tget\n\nB\tx\ty\tz\tw\tv").Keys().empty());
}

TEST_F(LibraryOptionsTest, CloseKeysAreSuggested) {
    const LibraryOptions options = Listed();
    EXPECT_EQ(options.Suggest("Q5TMoveSped"), "Q5TMoveSpeed");
    EXPECT_EQ(options.Suggest("q5tmovespeed"), "Q5TMoveSpeed");
    EXPECT_EQ(options.Suggest("Colorimetric.Observr"), "Colorimetric.Observer");
    EXPECT_EQ(options.Suggest("Q5TFlashBlok"), "Q5TFlashBlock");
    EXPECT_EQ(options.Suggest("Q5TFlashRepiar"), "Q5TFlashRepair");
    EXPECT_EQ(options.Suggest("Q5TMoveSpeed"), "");
    EXPECT_EQ(options.Suggest("Zebra"), "");
    EXPECT_EQ(options.Suggest("Q5TFlash_1013"), "");
}

class OptionListTest : public Q5tFixture {};

TEST_F(OptionListTest, ListsEveryKeyAndSuggestsOnAMisspelling) {
    const LibraryOptions options = [] {
        HostLibrary library(SimulatedLibrary());
        TableSession session(library);
        return LibraryOptions::Read(session);
    }();
    const ProcessResult list = RunQ5t({"option", "list"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    for (const LibraryOptions::Key& key : options.Keys()) {
        EXPECT_NE(("\n" + list.out)
                      .find("\n" + key.key + " (" + key.owner + "; " +
                            LibraryOptions::AccessText(key) + "): " + key.form + "\n    " +
                            key.meaning + "\n"),
                  std::string::npos)
            << key.key;
    }
    const ProcessResult json = RunQ5t({"option", "list", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const nlohmann::json listed = ParseJson(json.out)["options"];
    ASSERT_EQ(listed.size(), options.Keys().size());
    for (const nlohmann::json& option : listed) {
        if (option["key"] == "Q5TFirmwareVersion") {
            EXPECT_EQ(option["readable"], true);
            EXPECT_EQ(option["settable"], false);
        }
        if (option["key"] == "Q5TMoveSpeed") {
            EXPECT_EQ(option["settable"], true);
        }
    }

    struct Typo {
        std::vector<std::string> args;
        std::string suggested; // empty: none
    };
    const Typo typos[] = {
        {{"option", "set", "Q5TMoveSped", "250"}, "Q5TMoveSpeed"},
        {{"option", "get", "Q5TFlashBlok"}, "Q5TFlashBlock"},
        {{"--option", "q5tscandelay=100", "position"}, "Q5TScanDelay"},
        {{"option", "get", "Zebra"}, ""},
    };
    for (const Typo& typo : typos) {
        const ProcessResult run = RunQ5t(typo.args);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        if (typo.suggested.empty()) {
            EXPECT_EQ(run.err.find("did you mean"), std::string::npos) << run.err;
        } else {
            EXPECT_NE(run.err.find("\nq5t: did you mean " + typo.suggested +
                                   "? (q5t option list shows the keys)\n"),
                      std::string::npos)
                << run.err;
        }
    }
}
