// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <cstdint>
#include <string>

/// One recorded parameter of an export: wide enough for a pointer on every platform.
using ContextParameter = uintptr_t;
using ContextParameters = std::array<ContextParameter, 15>;

/// The two parameter checks. Both fail with an SDKError of code 10.
class ContextParameterValidatorQ5T {
public:
    /// "parameter must not be null".
    static void ValidateParameter(const void* pointer);
    /// "parameter must not be null", or "parameter must not be empty" for "".
    static void ValidateParameter(const char* text);
};

/// Checks the recorded parameters of an export by its name; the first failing check ends
/// the validation.
class ContextValidatorQ5T : public ContextParameterValidatorQ5T {
public:
    virtual ~ContextValidatorQ5T();
    virtual void Validate(const std::string& functionName, const ContextParameters& parameters);
};
