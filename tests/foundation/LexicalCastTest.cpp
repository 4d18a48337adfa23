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
        Q5_TRY
        lexical_cast<long>("abc");
        Q5_CATCH("Test::Convert")
        FAIL();
    } catch (const InvalidArgumentException& e) {
        EXPECT_STREQ(e.what(), "lexical_cast(): fail to convert 'abc' from char const* to long");
    }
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
