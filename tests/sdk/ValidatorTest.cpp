// SPDX-License-Identifier: MIT
#include "Validator.h"
#include "SDKError.h"

#include <gtest/gtest.h>

#include <string>

using Varneth::DeviceDriver::Q5T::SDKError;

namespace {

ContextParameter P(const void* pointer) {
    return reinterpret_cast<ContextParameter>(pointer);
}

struct ValidationCase {
    const char* function;
    ContextParameters parameters;
    const char* failure; ///< "" when the call passes
};

TEST(Validator, ChecksByFunctionName) {
    float buffer[36] = {};
    const char* text = "key";
    const char* empty = "";
    const ValidationCase cases[] = {
        {"Q5_GetOption", {P(text)}, ""},
        {"Q5_GetOption", {P(nullptr)}, "parameter must not be null"},
        {"Q5_GetOption", {P(empty)}, "parameter must not be empty"},
        {"Q5_SetOption", {P(text), P(text)}, ""},
        {"Q5_SetOption", {P(text), P(empty)}, "parameter must not be empty"},
        {"Q5_SetOption", {P(empty), P(nullptr)}, "parameter must not be empty"},
        {"Q5_SetOption", {P(text), P(nullptr)}, "parameter must not be null"},
        {"Q5_GetSpectrum", {P(buffer), 5}, ""},
        {"Q5_GetSpectrum", {P(nullptr), 5}, "parameter must not be null"},
        {"Q5_GetTriStimulus", {P(nullptr)}, "parameter must not be null"},
        {"Q5_GetDensities", {P(nullptr), P(buffer)}, "parameter must not be null"},
        {"Q5_GetDensities", {P(buffer), P(nullptr)}, "parameter must not be null"},
        {"Q5_GetDensities", {P(buffer), P(buffer)}, ""},
        {"Q5_GetDensity", {P(nullptr)}, "parameter must not be null"},
        {"Q5_SetSubstrate", {P(nullptr)}, "parameter must not be null"},
        {"Q5_GetPosition", {P(buffer), P(buffer)}, ""},
        {"Q5_GetPosition", {P(buffer), P(nullptr)}, "parameter must not be null"},
        {"Q5_GetPosition", {P(nullptr), P(nullptr)}, "parameter must not be null"},
        {"Q5_SynchronizeWhitebases", {P(nullptr)}, "parameter must not be null"},
        {"Q5_Private", {1001, P(nullptr)}, "parameter must not be null"},
        {"Q5_Private", {0, P(buffer)}, ""},
        {"Q5_Scan", {}, ""},
        {"Q5_TriggerCountedScan", {}, ""},
    };
    ContextValidatorQ5T validator;
    for (const ValidationCase& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " expecting '" + c.failure + "'");
        try {
            validator.Validate(c.function, c.parameters);
            EXPECT_STREQ("", c.failure);
        } catch (const SDKError& e) {
            EXPECT_STREQ(c.failure, e.what());
            EXPECT_EQ(10, e.Code());
            ASSERT_FALSE(e.Trace().empty());
            EXPECT_EQ(0u,
                      e.Trace()[0].find("::ContextParameterValidatorQ5T::ValidateParameter(): "));
        }
    }
}

} // namespace
