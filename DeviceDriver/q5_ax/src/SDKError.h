// SPDX-License-Identifier: MIT
#pragma once
#include "Utilities/Exceptions/Exceptions.h"
#include "q5table.h"

#include <cstdint>
#include <string>

namespace Varneth::DeviceDriver::Q5T {

/// A failure with the error code that an exported function returns. It is also what the
/// library keeps as the last error, and what reaches a host through its error handler.
class SDKError : public Utilities::Exceptions::RuntimeException, public Q5SDK::Exception {
public:
    /// "no error", code 0.
    SDKError();
    SDKError(int32_t code, const std::string& message, const std::string& location);
    /// Made from a failure: its message, trace and cause, and the name of its class.
    SDKError(int32_t code, const Utilities::Exceptions::RuntimeException& exception);
    /// Message: functionName + " failed: " + text.
    SDKError(const std::string& functionName, int32_t code, const std::string& text,
             const std::string& location);
    SDKError(const SDKError&) = default;
    SDKError& operator=(const SDKError&) = default;
    ~SDKError() override;

    int32_t Code() const { return code_; }
    const std::string& ExceptionTypeName() const { return typeName_; }
    /// Message, the class name it was made from (if any), and the trace print.
    std::string ExtendedDescription() const;

private:
    int32_t code_;
    std::string typeName_;
};

} // namespace Varneth::DeviceDriver::Q5T
