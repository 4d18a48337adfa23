// SPDX-License-Identifier: MIT
#include "SDKError.h"

#include "Utilities/Exceptions/TypeName.h"

#include <typeinfo>

namespace Varneth::DeviceDriver::Q5T {

using Utilities::Exceptions::RuntimeException;

SDKError::SDKError() : RuntimeException("no error", ""), code_(0) {}

SDKError::SDKError(int32_t code, const std::string& message, const std::string& location)
    : RuntimeException(message, location), code_(code) {}

SDKError::SDKError(int32_t code, const RuntimeException& exception)
    : RuntimeException(exception.what(), ""), code_(code),
      typeName_(Utilities::Exceptions::TypeName(typeid(exception))) {
    CopyTraceFrom(exception);
}

SDKError::SDKError(const std::string& functionName, int32_t code, const std::string& text,
                   const std::string& location)
    : RuntimeException(functionName + " failed: " + text, location), code_(code) {}

SDKError::~SDKError() = default;

std::string SDKError::ExtendedDescription() const {
    std::string text = std::string(what()) + "\n";
    if (!typeName_.empty())
        text += typeName_ + "\n";
    return text + TraceText();
}

} // namespace Varneth::DeviceDriver::Q5T
