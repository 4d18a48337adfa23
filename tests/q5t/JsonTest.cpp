// SPDX-License-Identifier: MIT
// q5t's JSON output read back by an independent parser: texts of every kind, numbers.
#include "Output/Json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

using Varneth::Tools::q5t::Json;

TEST(JsonTest, TextsOfEveryKindReadBackUnchanged) {
    const std::string texts[] = {
        "plain",
        "quote \" and backslash \\",
        "line\nfeed, tab\t, return\r, bell\a, delete\x7f",
        "UTF-8 \xc3\xa9\xe2\x80\x93\xf0\x9f\x98\x80",
        "",
    };
    Json list = Json::Array();
    for (const std::string& text : texts) {
        list.Append(Json::String(text));
    }
    Json object = Json::Object();
    object.Set("texts", std::move(list));
    const nlohmann::json parsed = nlohmann::json::parse(object.Text());
    ASSERT_EQ(parsed["texts"].size(), std::size(texts));
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        EXPECT_EQ(parsed["texts"][i].get<std::string>(), texts[i]) << i;
    }
}

TEST(JsonTest, BytesThatAreNoUtf8ReadAsLatin1) {
    // The library's texts are 8-bit: a Latin-1 "é", a lone continuation byte, a sequence
    // cut short and an over-long encoding of "/".
    Json object = Json::Object();
    object.Set("text", Json::String("caf\xe9 \x80 \xe2\x80 \xc0\xaf"));
    const nlohmann::json parsed = nlohmann::json::parse(object.Text());
    EXPECT_EQ(parsed["text"].get<std::string>(),
              "caf\xc3\xa9 \xc2\x80 \xc3\xa2\xc2\x80 \xc3\x80\xc2\xaf");
}

TEST(JsonTest, NumbersNestingAndKeyOrder) {
    Json inner = Json::Object();
    inner.Set("b", Json::Integer(-7)).Set("a", Json::Bool(false));
    Json object = Json::Object();
    object.Set("fixed", Json::Number(12.3456, 2))
        .Set("zero", Json::Number(-0.0001, 2))
        .Set("nan", Json::Number(std::nan(""), 2))
        .Set("inner", std::move(inner))
        .Set("empty", Json::Array())
        .Set("none", Json::Null())
        .Set("fixed", Json::Number(1.5, 1));
    const std::string text = object.Text();
    EXPECT_NE(text.find("\"zero\": 0.00"), std::string::npos) << text;
    const nlohmann::json parsed = nlohmann::json::parse(text);
    EXPECT_DOUBLE_EQ(parsed["fixed"].get<double>(), 1.5);
    EXPECT_TRUE(parsed["nan"].is_null());
    EXPECT_TRUE(parsed["none"].is_null());
    EXPECT_EQ(parsed["inner"]["b"].get<int>(), -7);
    EXPECT_FALSE(parsed["inner"]["a"].get<bool>());
    EXPECT_TRUE(parsed["empty"].is_array() && parsed["empty"].empty());
    // Keys come out in the order they were first set.
    EXPECT_LT(text.find("\"fixed\""), text.find("\"zero\""));
    EXPECT_LT(text.find("\"b\""), text.find("\"a\""));
}
