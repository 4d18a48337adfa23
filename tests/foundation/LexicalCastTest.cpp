// SPDX-License-Identifier: MIT
#include "Utilities/Tools/LexicalCast.h"
#include "Utilities/Exceptions/Exceptions.h"
#include "Utilities/Exceptions/Guard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>

using Varneth::Utilities::Exceptions::InvalidArgumentException;
using Varneth::Utilities::Tools::lexical_cast;

namespace {

// A host locale that writes 1,15 and groups thousands with '.'.
struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

class HostLocale {
public:
    // The locale takes ownership of the facet and destroys it with its last copy.
    HostLocale()
        : previous_(std::locale::global(std::locale(std::locale::classic(), new CommaDecimals))) {}
    ~HostLocale() { std::locale::global(previous_); }

private:
    std::locale previous_;
};

void ExpectConversionFailure(const std::function<void()>& cast, const std::string& message) {
    try {
        cast();
        ADD_FAILURE() << "no failure: " << message;
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(e.what(), message);
    }
}

} // namespace

TEST(LexicalCast, ConvertsTextAndNumbersBothWays) {
    EXPECT_EQ(lexical_cast<long>("12"), 12L);
    EXPECT_EQ(lexical_cast<long>(std::string("-3")), -3L);
    EXPECT_EQ(lexical_cast<float>("1.15"), 1.15f);
    EXPECT_EQ(lexical_cast<uint16_t>("65535"), 65535);
    EXPECT_EQ(lexical_cast<std::string>(92), "92");
    EXPECT_EQ(lexical_cast<std::string>(1.15f), "1.15");
    EXPECT_EQ(lexical_cast<std::string>(-40L), "-40");
}

TEST(LexicalCast, AFailedReadNamesTheSourceTextAndBothTypes) {
    ExpectConversionFailure([] { lexical_cast<long>("abc"); },
                            "lexical_cast(): fail to convert 'abc' from char const* to long");
    ExpectConversionFailure([] { lexical_cast<long>(std::string("")); },
                            "lexical_cast(): fail to convert '' from std::string to long");
    ExpectConversionFailure([] { lexical_cast<float>(std::string("x1")); },
                            "lexical_cast(): fail to convert 'x1' from std::string to float");
    ExpectConversionFailure(
        [] { lexical_cast<uint16_t>("70000"); },
        "lexical_cast(): fail to convert '70000' from char const* to unsigned short");

    try {
        Q5_GUARD("Test::Convert")
        lexical_cast<long>("abc");
        Q5_CATCH()
        FAIL();
    } catch (const InvalidArgumentException& e) {
        EXPECT_STREQ(e.what(), "lexical_cast(): fail to convert 'abc' from char const* to long");
    }
}

// The stream's read: leading blanks skipped, the number the text begins with, the rest
// left alone, as the library reads its own texts and the instrument SDK's ("72002-B").
TEST(LexicalCast, ReadsTheNumberTheTextBeginsWith) {
    EXPECT_EQ(lexical_cast<int32_t>("72002-B"), 72002);
    EXPECT_EQ(lexical_cast<int32_t>(std::string(" 12abc")), 12);
    EXPECT_EQ(lexical_cast<int32_t>("0x10"), 0);
    EXPECT_EQ(lexical_cast<int32_t>("1.5"), 1);
    EXPECT_EQ(lexical_cast<float>("1.5.5"), 1.5f);
    EXPECT_EQ(lexical_cast<float>("0.0025 s"), 0.0025f);
    for (const char* text : {"", " ", "+", "B-72002", "5000000000"})
        EXPECT_THROW(lexical_cast<int32_t>(std::string(text)), std::invalid_argument) << text;
    for (const char* text : {"", "x1", "1e999", "-1e999"})
        EXPECT_THROW(lexical_cast<float>(std::string(text)), std::invalid_argument) << text;
}

// A host's value is a number when it is the whole text, blanks around it aside.
TEST(LexicalCast, AHostsValueIsTheWholeTextOrNothing) {
    using Varneth::Utilities::Tools::lexical_cast_whole;
    EXPECT_EQ(lexical_cast_whole<int32_t>(" 12 "), 12);
    EXPECT_EQ(lexical_cast_whole<int32_t>("\t-7\n"), -7);
    EXPECT_EQ(lexical_cast_whole<float>(" 1.5 "), 1.5f);
    EXPECT_EQ(lexical_cast_whole<float>("2"), 2.0f);
    for (const char* text : {"0x10", "1e999", "12abc", "12 3", "1.5", "+", " ", "72002-B"})
        EXPECT_THROW(lexical_cast_whole<int32_t>(text), std::invalid_argument) << text;
    for (const char* text : {"1.5.5", "1e999", "-1e999", "1,5", "0x1p3", "nan", "inf", "1.5f"})
        EXPECT_THROW(lexical_cast_whole<float>(text), std::invalid_argument) << text;
    ExpectConversionFailure([] { lexical_cast_whole<int32_t>("5000000000"); },
                            "lexical_cast(): fail to convert '5000000000' from std::string to int");
    ExpectConversionFailure([] { lexical_cast_whole<int32_t>("12abc"); },
                            "lexical_cast(): fail to convert '12abc' from std::string to int");
}

// A long source is quoted by its first 64 bytes and an ellipsis, never within a UTF-8
// sequence.
TEST(LexicalCast, QuotesALongSourceByItsBeginning) {
    const std::string long_(100, '7');
    ExpectConversionFailure([&] { lexical_cast<int32_t>(long_ + "x"); },
                            "lexical_cast(): fail to convert '" + std::string(64, '7') +
                                "\xE2\x80\xA6' from std::string to int");
    // "é" is two bytes; the 64th and 65th byte are one character, which goes whole.
    const std::string accented = std::string(63, 'a') + "\xC3\xA9" + std::string(10, 'b');
    ExpectConversionFailure([&] { lexical_cast<int32_t>(accented); },
                            "lexical_cast(): fail to convert '" + std::string(63, 'a') +
                                "\xE2\x80\xA6' from std::string to int");
    const std::string exact(64, 'c');
    ExpectConversionFailure([&] { lexical_cast<int32_t>(exact); },
                            "lexical_cast(): fail to convert '" + exact +
                                "' from std::string to int");
}

TEST(LexicalCast, NumbersKeepTheClassicFormUnderAHostLocale) {
    const HostLocale host;
    std::ostringstream hostStream;
    hostStream << 1.15f << ' ' << 1234567L;
    ASSERT_EQ(hostStream.str(), "1,15 1.234.567") << "the host locale is not in effect";

    EXPECT_EQ(lexical_cast<std::string>(1.15f), "1.15");
    EXPECT_EQ(lexical_cast<std::string>(1234567L), "1234567");
    EXPECT_EQ(lexical_cast<float>("1.15"), 1.15f);
    EXPECT_EQ(lexical_cast<long>("1234567"), 1234567L);
}
