// SPDX-License-Identifier: MIT
// q5t option list against the library itself: every key it lists as the table's or the
// library's is answered by the library, every instrument key is passed on, and what it
// says can be read or set can be.
#include "OptionCatalogue.h"
#include "Charts/Table/HostLibrary.h"
#include "Q5tFixture.h"
#include "q5sim.h"

#include <map>
#include <set>

using Varneth::Charts::HostLibrary;
using Varneth::Tools::q5t::OptionCatalogue;
using Access = OptionCatalogue::Access;

namespace {

bool IsPattern(const std::string& key) {
    return key.find('<') != std::string::npos;
}

// A value each settable key accepts, the way a user would write it. Keys that would end
// the library's state or reselect the table are left to their own tests.
const std::map<std::string, std::string>& SampleValues() {
    static const std::map<std::string, std::string> values = {
        {"Q5TMoveSpeed", "250"},
        {"Q5TScanSpeed", "150"},
        {"Q5TScanDelay", "300"},
        {"Q5THoldPosition", "no"},
        {"Q5TIsVisorCoordinate", "0"},
        {"Q5TEnableElectrostaticFoil", "yes"},
        {"Q5TEnableElectrostaticFoilButton", "1"},
        {"Q5TEnableWhitebaseCorrection", "yes"},
        {"Q5TRecognitionAlgorithm", "2"},
        {"Q5TDeviceType", "Q5TOstrelTable1"},
        {"<id>", "5011=140"},
        {"Q5TUseableWithoutQ5", "no"},
        {"Q5TSerialPortLogFile", "no"},
        {"Q5TWriteToSerialLogFile", "a line"},
        {"Reset", ""},
        {"DeviceType", ""},
        {"MeasurementMode", "SingleReflectance"},
        {"NoPersistentCalibrationLog", "yes"},
        {"Recognition", "yes"},
        {"ColorSpaceDescription.Type", "CIELab"},
        {"Colorimetric.Illumination", "D50"},
        {"Colorimetric.Observer", "TwoDegree"},
    };
    return values;
}

} // namespace

class OptionCatalogueTest : public Q5tFixture {
protected:
    void SetUp() override {
        Q5tFixture::SetUp();
        library_ = std::make_unique<HostLibrary>(SimulatedLibrary());
        // The table open first, so that no key's answer includes opening it.
        ASSERT_STRNE(library_->GetOption("Q5TSerialNumber"), "");
    }
    void TearDown() override {
        library_->SetOption("Reset", "All");
        library_.reset();
        Q5tFixture::TearDown();
    }
    // How many calls of the instrument SDK's Q5_GetOption reading `key` took.
    int InstrumentReads(const std::string& key) {
        q5sim_instruments_clear_calls();
        library_->GetOption(key.c_str());
        return q5sim_instruments_calls("Q5_GetOption");
    }
    std::unique_ptr<HostLibrary> library_;
};

TEST_F(OptionCatalogueTest, OwnersAreTheOnesThatAnswer) {
    for (const OptionCatalogue::Key& key : OptionCatalogue::Keys()) {
        if (IsPattern(key.key) || key.access == Access::Set ||
            key.key == "Please throw an exception in the q5ax SDK") {
            continue;
        }
        SCOPED_TRACE(key.key);
        const std::string text = library_->GetOption(key.key.c_str());
        EXPECT_STREQ(library_->GetOption("LastError"), "no error");
        // LastError and ExtendedErrorInformation describe the call before them.
        if (key.owner == "instrument") {
            EXPECT_GE(InstrumentReads(key.key), 1);
        } else if (key.key != "Q5TConnection") {
            EXPECT_EQ(InstrumentReads(key.key), 0) << text;
        }
    }
    // The patterns: a flash value and a property by number.
    for (const char* key : {"Q5TFlash_1013", "5010"}) {
        EXPECT_EQ(InstrumentReads(key), 0) << key;
        EXPECT_EQ(OptionCatalogue::Find(key)->owner, "table") << key;
    }
    // A key only the library sets is no key to read: the instrument SDK is asked instead.
    EXPECT_GE(InstrumentReads("Q5TEnableWhitebaseCorrection"), 1);
}

TEST_F(OptionCatalogueTest, WhatCanBeSetCanBeAndTheRestIsRefused) {
    std::set<std::string> settable;
    for (const OptionCatalogue::Key& key : OptionCatalogue::Keys()) {
        if (key.access != Access::Get) {
            settable.insert(key.key);
        }
        if (key.access != Access::Get || IsPattern(key.key)) {
            continue;
        }
        // Read-only keys: the library refuses them, or the instrument SDK does not know them.
        EXPECT_NE(library_->SetOption(key.key.c_str(), "1"), 0) << key.key;
    }
    // Every settable key has a sample here, so a key added to the list is tried too.
    std::set<std::string> sampled;
    for (const auto& sample : SampleValues()) {
        sampled.insert(sample.first);
    }
    EXPECT_EQ(settable, sampled);
    for (const auto& [key, value] : SampleValues()) {
        if (value.empty()) {
            continue;
        }
        const bool byNumber = key == "<id>";
        const std::string name = byNumber ? value.substr(0, value.find('=')) : key;
        const std::string text = byNumber ? value.substr(value.find('=') + 1) : value;
        EXPECT_EQ(library_->SetOption(name.c_str(), text.c_str()), 0)
            << name << ": " << library_->GetOption("LastError");
    }
}

TEST_F(OptionCatalogueTest, CloseKeysAreSuggested) {
    EXPECT_EQ(OptionCatalogue::Suggest("Q5TMoveSped"), "Q5TMoveSpeed");
    EXPECT_EQ(OptionCatalogue::Suggest("q5tmovespeed"), "Q5TMoveSpeed");
    EXPECT_EQ(OptionCatalogue::Suggest("Colorimetric.Observr"), "Colorimetric.Observer");
    EXPECT_EQ(OptionCatalogue::Suggest("Q5TMoveSpeed"), "");
    EXPECT_EQ(OptionCatalogue::Suggest("Zebra"), "");
    EXPECT_EQ(OptionCatalogue::Suggest("Q5TFlash_1013"), "");
}

class OptionListTest : public Q5tFixture {};

TEST_F(OptionListTest, ListsEveryKeyAndSuggestsOnAMisspelling) {
    const ProcessResult list = RunQ5t({"option", "list"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    for (const OptionCatalogue::Key& key : OptionCatalogue::Keys()) {
        EXPECT_NE(("\n" + list.out)
                      .find("\n" + key.key + " (" + key.owner + "; " +
                            OptionCatalogue::AccessText(key.access) + "): " + key.form + "\n"),
                  std::string::npos)
            << key.key;
    }
    const ProcessResult json = RunQ5t({"option", "list", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const nlohmann::json options = ParseJson(json.out)["options"];
    ASSERT_EQ(options.size(), OptionCatalogue::Keys().size());
    for (const nlohmann::json& option : options) {
        if (option["key"] == "Q5TFirmwareVersion") {
            EXPECT_EQ(option["readable"], true);
            EXPECT_EQ(option["settable"], false);
        }
        if (option["key"] == "Q5TMoveSpeed") {
            EXPECT_EQ(option["settable"], true);
        }
    }

    const ProcessResult typo = RunQ5t({"option", "set", "Q5TMoveSped", "250"});
    EXPECT_EQ(typo.exitCode, 1);
    EXPECT_NE(typo.err.find("\nq5t: did you mean Q5TMoveSpeed? (q5t option list shows the keys)\n"),
              std::string::npos)
        << typo.err;
    const ProcessResult far = RunQ5t({"option", "get", "Zebra"});
    EXPECT_EQ(far.exitCode, 1);
    EXPECT_EQ(far.err.find("did you mean"), std::string::npos) << far.err;
    const ProcessResult run = RunQ5t({"--option", "q5tscandelay=100", "position"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("did you mean Q5TScanDelay?"), std::string::npos) << run.err;
}
