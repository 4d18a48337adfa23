// SPDX-License-Identifier: MIT
#include "Validator.h"

#include "SDKError.h"
#include "Utilities/Exceptions/Guard.h"

using Varneth::DeviceDriver::Q5T::SDKError;

namespace {

template <class T>
T* AsPointer(ContextParameter parameter) {
    return reinterpret_cast<T*>(parameter);
}

} // namespace

void ContextParameterValidatorQ5T::ValidateParameter(const void* pointer) {
    Q5_OPERATION("ContextParameterValidatorQ5T::ValidateParameter");
    if (!pointer)
        throw SDKError(Q5_ERROR_PARAMETER, "parameter must not be null", Q5_HERE());
}

void ContextParameterValidatorQ5T::ValidateParameter(const char* text) {
    Q5_OPERATION("ContextParameterValidatorQ5T::ValidateParameter");
    if (!text)
        throw SDKError(Q5_ERROR_PARAMETER, "parameter must not be null", Q5_HERE());
    if (*text == '\0')
        throw SDKError(Q5_ERROR_PARAMETER, "parameter must not be empty", Q5_HERE());
}

ContextValidatorQ5T::~ContextValidatorQ5T() = default;

void ContextValidatorQ5T::Validate(const std::string& functionName,
                                   const ContextParameters& parameters) {
    Q5_GUARD("ContextValidatorQ5T::Validate")
    if (functionName == "Q5_GetOption") {
        ValidateParameter(AsPointer<const char>(parameters[0]));
    } else if (functionName == "Q5_SetOption") {
        ValidateParameter(AsPointer<const char>(parameters[0]));
        ValidateParameter(AsPointer<const char>(parameters[1]));
    } else if (functionName == "Q5_GetDensities") {
        // Both outputs are written.
        ValidateParameter(AsPointer<const void>(parameters[0]));
        ValidateParameter(AsPointer<const void>(parameters[1]));
    } else if (functionName == "Q5_GetSpectrum" || functionName == "Q5_GetTriStimulus" ||
               functionName == "Q5_GetDensity" || functionName == "Q5_SetSubstrate" ||
               // Dereferenced below like the buffers above, so a null pointer is refused too.
               functionName == "Q5_SynchronizeWhitebases") {
        ValidateParameter(AsPointer<const void>(parameters[0]));
    } else if (functionName == "Q5_Private") {
        ValidateParameter(AsPointer<const void>(parameters[1]));
    } else if (functionName == "Q5_GetPosition") {
        ValidateParameter(AsPointer<const void>(parameters[0]));
        ValidateParameter(AsPointer<const void>(parameters[1]));
    }
    Q5_CATCH()
}
