// SPDX-License-Identifier: MIT
#include "DeviceDriver/Generic/Configuration/Property.h"
#include "q5TableExceptions.h"
#include "q5TableHelper.h"
#include "q5TableProperties.h"

#include <gtest/gtest.h>

#include <locale>
#include <string>
#include <vector>

using Varneth::DeviceDriver::Generic::Configuration::Property;
using namespace Varneth::DeviceDriver::Q5T;

namespace {

struct KeyCase {
    const char* key;
    uint16_t longId;
    uint16_t boolId;
    uint16_t flashId;
};

const KeyCase keyCases[] = {
    {"Q5TMoveSpeed", 5010, 0, 0},
    {"Q5TScanSpeed", 5011, 0, 0},
    {"Q5TScanDelay", 5012, 0, 0},
    {"Q5TFirmwareVersion", 5201, 0, 0},
    {"Q5TSerialNumber", 5289, 0, 0},
    {"Q5TMetricAbsHomeMovements", 5220, 0, 0},
    {"Q5TMetricAbsMovements", 5221, 0, 0},
    {"Q5TMetricAbsDistance", 5222, 0, 0},
    {"Q5TMetricResets", 5223, 0, 0},
    {"Q5TMetricRelHomeMovements", 5224, 0, 0},
    {"Q5TMetricRelMovements", 5225, 0, 0},
    {"Q5TMetricRelDistance", 5226, 0, 0},
    {"Q5TMetricSomethingElse", 0, 0, 0},
    {"Q5TMetric", 0, 0, 0},
    {"q5TMoveSpeed", 0, 0, 0},
    {"Q5TMoveSpeed ", 0, 0, 0},
    {"MoveSpeed", 0, 0, 0},
    {"", 0, 0, 0},
    {"Q5THoldPosition", 0, 5204, 0},
    {"Q5TIsVisorCoordinate", 0, 5020, 0},
    {"Q5TEnableElectrostaticFoil", 0, 5205, 0},
    {"Q5TEnableElectrostaticFoilButton", 0, 5206, 0},
    {"Q5TEnableElectrostaticFoilButtons", 0, 0, 0},
    {"Q5TLastWhiteBaseTransferTime", 0, 0, 3001},
    {"Q5TMaxSpeed", 0, 0, 1013},
    {"Q5TFlash_1009", 0, 0, 1009},
    {"Q5TFlash_", 0, 0, 0},
    {"Q5TFlash_70000", 0, 0, 4464},
    {"Q5TFlash_12abc", 0, 0, 12},
    {"Q5TFlash_abc", 0, 0, 0},
    {"Q5TFlash1009", 0, 0, 0},
    {"Q5TFlash_99999999999999999999", 0, 0, 0xFFFF},
};

TEST(TableKeys, TranslateEachKindOfKey) {
    for (const KeyCase& c : keyCases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.longId, TranslateTableKeyLong(c.key));
        EXPECT_EQ(c.boolId, TranslateTableKeyBool(c.key));
        EXPECT_EQ(c.flashId, TranslateFlashKey(c.key));
    }
}

struct TextCase {
    Property property;
    const char* text;
};

TEST(TableKeys, PropertyToStringByType) {
    const TextCase cases[] = {
        {Property(int32_t{-12}), "-12"},
        {Property(int32_t{2147483647}), "2147483647"},
        {Property(std::vector<int32_t>{1, -2, 3}), "1 -2 3 "},
        {Property(std::vector<int32_t>{}), ""},
        {Property(1.15f), "1.15"},
        {Property(0.2f), "0.2"},
        {Property(1234567.0f), "1.23457e+06"},
        {Property(std::vector<float>{0.5f, -2.25f}), "0.5 -2.25 "},
        {Property(), ""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.text, PropertyToString(c.property));
    }
}

// A host locale with a decimal comma and thousands grouping, installed without any system
// locale data.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(TableKeys, PropertyToStringIgnoresTheHostsLocale) {
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    const std::string text = PropertyToString(Property(std::vector<float>{1.15f, 1000.5f}));
    const std::string number = PropertyToString(Property(int32_t{1234567}));
    std::locale::global(previous);
    EXPECT_EQ("1.15 1000.5 ", text);
    EXPECT_EQ("1234567", number);
}

TEST(TableProperties, DefaultsInOrder) {
    q5TableProperties properties;
    const std::vector<uint16_t> ids = {5010, 5011, 5012, 5020, 5030, 5040,
                                       5041, 5042, 5043, 5044, 5060};
    EXPECT_EQ(ids, properties.GetPropertyKeys());
    EXPECT_EQ(Property(int32_t{300}), properties.GetProperty(5010));
    EXPECT_EQ(Property(int32_t{160}), properties.GetProperty(5011));
    EXPECT_EQ(Property(int32_t{200}), properties.GetProperty(5012));
    EXPECT_EQ(Property(int32_t{0}), properties.GetProperty(5020));
    EXPECT_EQ(Property(int32_t{0}), properties.GetProperty(5030));
    EXPECT_EQ(Property(int32_t{1}), properties.GetProperty(5040));
    EXPECT_EQ(Property(1.15f), properties.GetProperty(5041));
    EXPECT_EQ(Property(int32_t{1}), properties.GetProperty(5042));
    EXPECT_EQ(Property(int32_t{-10}), properties.GetProperty(5043));
    EXPECT_EQ(Property(0.2f), properties.GetProperty(5044));
    EXPECT_EQ(Property(int32_t{2}), properties.GetProperty(5060));
}

TEST(TableProperties, SetDefaultPropertyRestoresAChangedValue) {
    q5TableProperties properties;
    properties.SetProperty(5010, Property(int32_t{42}));
    properties.SetDefaultProperty(5010);
    EXPECT_EQ(Property(int32_t{300}), properties.GetProperty(5010));
}

TEST(TableProperties, IdsWithoutDefaultFail) {
    for (uint16_t id : {uint16_t{5045}, uint16_t{0}, uint16_t{5201}}) {
        try {
            q5TableProperties::GetDefaultProperty(id);
            ADD_FAILURE() << "no failure for " << id;
        } catch (const ProperyDataException& e) {
            EXPECT_EQ("Invalid property id " + std::to_string(id), e.what());
            ASSERT_FALSE(e.Trace().empty());
            EXPECT_NE(std::string::npos,
                      e.Trace().front().find("q5TableProperties::GetDefaultProperty"));
        }
    }
}

} // namespace
