// SPDX-License-Identifier: MIT
// Option values as the host writes them: numbers that are the whole text, the four boolean
// words, service-mode values that keep their property's type, and failures that quote what
// the host gave, cut short when it is long.
#include "Scenario.h"

#include <string>
#include <vector>

using OptionValues = Scenario;

namespace {

// The last error of a value that is no number of that type.
std::string NoNumber(const std::string& value, const char* type) {
    return "lexical_cast(): fail to convert '" + value + "' from std::string to " + type +
           "\nVarneth::Utilities::Exceptions::InvalidArgumentException\n";
}

std::string NoBoolean(const std::string& value, const char* key) {
    return "Invalid boolean value '" + value + "' for " + key + " (yes, no, 1 or 0)";
}

const char Ellipsis[] = "\xE2\x80\xA6";

std::vector<std::string>& HandlerMessages() {
    static std::vector<std::string> messages;
    return messages;
}

void Q5_CALL RecordMessage(const char*, int, const char* message) {
    HandlerMessages().push_back(message);
}

} // namespace

TEST_F(OptionValues, AreReadWhole) {
    struct Case {
        const char* key;
        const char* value;
        int code;
        std::string lastError;
        const char* readBack; // the key's value afterwards
    };
    const Case cases[] = {
        // Numbers: the whole text, blanks around it allowed.
        {"Q5TMoveSpeed", "0x10", 9, NoNumber("0x10", "int"), "300"},
        {"Q5TMoveSpeed", "1e999", 9, NoNumber("1e999", "int"), "300"},
        {"Q5TMoveSpeed", "1.5.5", 9, NoNumber("1.5.5", "int"), "300"},
        {"Q5TMoveSpeed", "250abc", 9, NoNumber("250abc", "int"), "300"},
        {"Q5TMoveSpeed", " 250 ", 0, "no error", "250"},
        {"Q5TScanDelay", "5000000000", 9, NoNumber("5000000000", "int"), "200"},
        {"Q5TRecognitionAlgorithm", "1x", 9, NoNumber("1x", "int"), "2"},
        // Service mode: the property's own type, whatever the value looks like.
        {"5044", "1.5.5", 9, NoNumber("1.5.5", "float"), "0.2"},
        {"5044", "1e999", 9, NoNumber("1e999", "float"), "0.2"},
        {"5044", "0.5 0.6", 9, NoNumber("0.5 0.6", "float"), "0.2"},
        {"5043", "1.5", 9, NoNumber("1.5", "int"), "-10"},
        {"5043", "-12 3", 9, NoNumber("-12 3", "int"), "-10"},
        {"5041", "2", 0, "no error", "2"},
        // The table's number is read like any other.
        {"Q5TDeviceType", "Q5TOstrelTable1x", 9, NoNumber("1x", "int"), "Q5TOstrelTable1"},
        {"Q5TDeviceType", "Q5TOstrelTable 1", 0, "no error", "Q5TOstrelTable1"},
        // Booleans: the four words, nothing else.
        {"Q5THoldPosition", "maybe", 10, NoBoolean("maybe", "Q5THoldPosition"), "no"},
        {"Q5TEnableElectrostaticFoil", "true", 10, NoBoolean("true", "Q5TEnableElectrostaticFoil"),
         "no"},
        {"Q5TIsVisorCoordinate", "Yes", 10, NoBoolean("Yes", "Q5TIsVisorCoordinate"), "no"},
        {"Q5TUseableWithoutQ5", "maybe", 10, NoBoolean("maybe", "Q5TUseableWithoutQ5"), "no"},
        {"Q5TUseableWithoutQ5", " yes", 10, NoBoolean(" yes", "Q5TUseableWithoutQ5"), "no"},
        {"Q5TEnableWhitebaseCorrection", "maybe", 10,
         NoBoolean("maybe", "Q5TEnableWhitebaseCorrection"), nullptr},
    };
    ASSERT_EQ(Q5_IsTableConnected(), 0) << LastError();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = '" + c.value + "'");
        EXPECT_EQ(Q5_SetOption(c.key, c.value), c.code);
        EXPECT_EQ(LastError(), c.lastError);
        if (c.readBack) {
            EXPECT_EQ(Option(c.key), c.readBack);
        }
    }
}

// "5044" (the dirt threshold) is a float: "1" stores 1.0, and calibration still reads it.
TEST_F(OptionValues, AServiceModeValueKeepsItsPropertysType) {
    ASSERT_EQ(Q5_SetOption("5044", "1"), 0) << LastError();
    EXPECT_EQ(Option("5044"), "1");
    EXPECT_EQ(Q5_Calibrate(), 0) << LastError();
}

// A speed is kept as set and refused by the move, which names it as the host gave it.
TEST_F(OptionValues, SpeedsOutOfRangeAreRefusedAsSet) {
    struct Case {
        const char* key;
        const char* value;
        const char* message;
    };
    const Case cases[] = {
        {"Q5TMoveSpeed", "-5", "Invalid speed (-5 != [1,500])."},
        {"Q5TMoveSpeed", "70000", "Invalid speed (70000 != [1,500])."},
        {"Q5TMoveSpeed", "0", "Invalid speed (0 != [1,500])."},
        {"Q5TScanSpeed", "-5", "Invalid speed (-5 != [1,500])."},
    };
    ASSERT_EQ(Q5_Calibrate(), 0) << LastError();
    double sx, sy, ex, ey;
    ASSERT_EQ(q5sim_chart_row_scan_line(0, 0, &sx, &sy, &ex, &ey), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        ASSERT_EQ(Q5_SetOption(c.key, c.value), 0) << LastError();
        EXPECT_EQ(Option(c.key), c.value);
        const int code = c.key == std::string("Q5TMoveSpeed")
                             ? Q5_SetPosition(50.0f, 50.0f)
                             : Q5_Scan(float(sx), float(sy), float(ex), float(ey));
        EXPECT_EQ(code, 10);
        EXPECT_EQ(LastError(), c.message);
        ASSERT_EQ(Q5_SetOption(c.key, c.key == std::string("Q5TMoveSpeed") ? "300" : "160"), 0);
    }
}

// A megabyte of key or value is quoted by its beginning only, in every text of the failure.
TEST_F(OptionValues, LongHostTextIsQuotedShort) {
    Q5_RegisterErrorHandler(&RecordMessage);
    HandlerMessages().clear();
    const std::string huge(1 << 20, 'Q');

    // The instrument SDK quotes an unknown key whole; its message is cut.
    const std::string unknown = "Q5_SetOption failed: Unknown option '";
    EXPECT_EQ(Q5_SetOption(huge.c_str(), "1"), 21);
    const std::string error = LastError();
    EXPECT_EQ(error, unknown + std::string(256 - (unknown.size() - 21), 'Q') + Ellipsis);
    EXPECT_LT(std::string(Q5_GetOption("ExtendedErrorInformation")).size(), 2000u);
    EXPECT_STREQ(Q5_GetOption(huge.c_str()), "");
    EXPECT_LT(LastError().size(), 300u);

    // The library's own quotes of a value: its first 64 bytes.
    const std::string head(64, 'Q');
    EXPECT_EQ(Q5_SetOption("Q5TMoveSpeed", huge.c_str()), 9);
    EXPECT_EQ(LastError(), NoNumber(head + Ellipsis, "int"));
    EXPECT_EQ(Q5_SetOption("Q5THoldPosition", huge.c_str()), 10);
    EXPECT_EQ(LastError(), NoBoolean(head + Ellipsis, "Q5THoldPosition"));

    ASSERT_EQ(HandlerMessages().size(), 4u);
    for (const std::string& message : HandlerMessages())
        EXPECT_LT(message.size(), 400u);
    Q5_RegisterErrorHandler(nullptr);
}

TEST_F(OptionValues, ResetForgetsTheLibrarysOwnSettings) {
    ASSERT_EQ(Q5_SetOption("Q5TUseableWithoutQ5", "yes"), 0);
    ASSERT_EQ(Q5_SetOption("Q5TSerialPortLogFile", "COM3"), 0);
    ASSERT_EQ(Option("Q5TSerialPortLogFile"), "COM3");
    ASSERT_EQ(Q5_SetOption("Reset", "All"), 0);
    EXPECT_EQ(Option("Q5TUseableWithoutQ5"), "no");
    EXPECT_EQ(Option("Q5TSerialPortLogFile"), "");
}
