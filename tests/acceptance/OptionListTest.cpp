// SPDX-License-Identifier: MIT
// The library's list of its option keys ("Q5TOptionList") against the library itself:
// every key it lists as the table's or the library's is answered by the library, every
// instrument key is passed on, and what it says can be read or set can be.
#include "Scenario.h"

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

struct ListedKey {
    std::string key;
    std::string owner;
    std::set<std::string> access;
    std::string form;
    std::string meaning;
};

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::istringstream stream(text);
    for (std::string piece; std::getline(stream, piece, separator);) {
        pieces.push_back(piece);
    }
    return pieces;
}

bool IsFamily(const std::string& key) {
    return key.find('<') != std::string::npos;
}

// A value each settable key accepts, the way a user would write it. Keys that would end
// the library's state, reselect the table or write its flash are left to their own tests.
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
        {"Q5TFlashBlock", ""},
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

class OptionList : public Scenario {
protected:
    void SetUp() override {
        Scenario::SetUp();
        // The table open first, so that no key's answer includes opening it.
        ASSERT_NE(Option("Q5TSerialNumber"), "");
        q5sim_instruments_clear_calls();
        const std::string text = Option("Q5TOptionList");
        ASSERT_EQ(LastError(), "no error");
        EXPECT_EQ(q5sim_instruments_calls("Q5_GetOption"), 0);
        for (const std::string& line : Split(text, '\n')) {
            const std::vector<std::string> fields = Split(line, '\t');
            ASSERT_EQ(fields.size(), 5u) << line;
            for (const std::string& field : fields) {
                EXPECT_FALSE(field.empty()) << line;
            }
            const std::vector<std::string> words = Split(fields[2], ' ');
            keys_.push_back(
                {fields[0], fields[1], {words.begin(), words.end()}, fields[3], fields[4]});
        }
    }
    // How many calls of the instrument SDK's Q5_GetOption reading `key` took.
    static int InstrumentReads(const std::string& key) {
        q5sim_instruments_clear_calls();
        Option(key.c_str());
        return q5sim_instruments_calls("Q5_GetOption");
    }
    std::vector<ListedKey> keys_;
};

TEST_F(OptionList, EachKeyOnceWithItsOwnerAndAccess) {
    std::set<std::string> seen;
    for (const ListedKey& key : keys_) {
        SCOPED_TRACE(key.key);
        EXPECT_TRUE(seen.insert(key.key).second);
        EXPECT_TRUE(key.owner == "table" || key.owner == "library" || key.owner == "instrument");
        EXPECT_TRUE(key.access.count("get") || key.access.count("set"));
        for (const std::string& word : key.access) {
            EXPECT_TRUE(word == "get" || word == "set" || word == "opening") << word;
        }
    }
    // The keys that a host of the table's flash needs, and the list itself.
    for (const char* key : {"Q5TFlashBlock", "Q5TFlashRepair", "Q5TOptionList"}) {
        EXPECT_TRUE(seen.count(key)) << key;
    }
    // Only the library's settings that opening a table reads go before it.
    std::set<std::string> opening;
    for (const ListedKey& key : keys_) {
        if (key.access.count("opening")) {
            opening.insert(key.key);
        }
    }
    EXPECT_EQ(opening, (std::set<std::string>{"Q5TUseableWithoutQ5", "Q5TSerialPortLogFile"}));
}

TEST_F(OptionList, OwnersAreTheOnesThatAnswer) {
    for (const ListedKey& key : keys_) {
        if (IsFamily(key.key) || !key.access.count("get") ||
            key.key == "Please throw an exception in the q5ax SDK") {
            continue;
        }
        SCOPED_TRACE(key.key);
        const std::string text = Option(key.key.c_str());
        EXPECT_EQ(LastError(), "no error");
        // LastError and ExtendedErrorInformation describe the call before them.
        if (key.owner == "instrument") {
            EXPECT_GE(InstrumentReads(key.key), 1);
        } else if (key.key != "Q5TConnection") {
            EXPECT_EQ(InstrumentReads(key.key), 0) << text;
        }
    }
    // The families: a flash value and a property by number.
    for (const char* key : {"Q5TFlash_1013", "5010"}) {
        EXPECT_EQ(InstrumentReads(key), 0) << key;
    }
    // A key only the library sets is no key to read: the instrument SDK is asked instead.
    EXPECT_GE(InstrumentReads("Q5TEnableWhitebaseCorrection"), 1);
}

TEST_F(OptionList, WhatCanBeSetCanBeAndTheRestIsRefused) {
    std::set<std::string> settable;
    for (const ListedKey& key : keys_) {
        if (key.access.count("set")) {
            settable.insert(key.key);
            continue;
        }
        if (IsFamily(key.key)) {
            continue;
        }
        // Read-only keys: the library refuses them, or the instrument SDK does not know them.
        EXPECT_NE(SetOption(key.key.c_str(), "1"), 0) << key.key;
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
        EXPECT_EQ(SetOption(name.c_str(), text), 0) << name << ": " << LastError();
    }
}

// The guide's table of the keys worth knowing names only keys of the list.
TEST_F(OptionList, TheHostGuideNamesListedKeys) {
    std::set<std::string> listed;
    for (const ListedKey& key : keys_) {
        listed.insert(key.key);
    }
    std::ifstream guide(Q5T_SOURCE_DIR "/docs/host-guide.md");
    ASSERT_TRUE(guide.is_open());
    bool inOptions = false;
    int named = 0;
    for (std::string line; std::getline(guide, line);) {
        if (line.rfind("## ", 0) == 0) {
            inOptions = line.rfind("## 4. Options", 0) == 0;
        }
        if (!inOptions || line.rfind("| `", 0) != 0) {
            continue;
        }
        const std::string column = line.substr(0, line.find(" |", 2));
        for (std::size_t start = column.find("`\"Q5T"); start != std::string::npos;
             start = column.find("`\"Q5T", start + 1)) {
            const std::size_t end = column.find("\"`", start + 2);
            ASSERT_NE(end, std::string::npos) << line;
            const std::string key = column.substr(start + 2, end - start - 2);
            EXPECT_TRUE(listed.count(key)) << key;
            ++named;
        }
    }
    EXPECT_GT(named, 20);
}
