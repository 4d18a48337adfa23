// SPDX-License-Identifier: MIT
#pragma once
#include <exception>
#include <string>
#include <typeinfo>
#include <vector>

namespace Varneth::Utilities::Exceptions {

/// A snapshot of an earlier exception: its dynamic type, trace and message.
/// A default-constructed cause is empty and stands for "no cause".
class Cause : public std::exception {
public:
    Cause();
    Cause(const std::type_info& type, std::vector<std::string> trace, std::string message);
    /// Snapshot of a caught exception; the trace is taken when it is traceable.
    static Cause Of(const std::exception& exception);

    const char* what() const noexcept override { return message_.c_str(); }
    const std::type_info& Type() const { return *type_; }
    std::string TypeName() const;
    const std::vector<std::string>& Trace() const { return trace_; }
    bool IsEmpty() const { return empty_; }

private:
    const std::type_info* type_;
    std::vector<std::string> trace_;
    std::string message_;
    bool empty_;
};

} // namespace Varneth::Utilities::Exceptions
