// SPDX-License-Identifier: MIT
#pragma once
#include "Utilities/Exceptions/TraceableException.h"

#include <string>
#include <type_traits>

namespace Varneth::Utilities::Exceptions {

/// A standard exception class whose what() is the adapter's message.
template <class T>
class StdExceptionAdapter : public T {
public:
    template <class... Args>
    explicit StdExceptionAdapter(Args&&... args) : T(std::forward<Args>(args)...) {}
    ~StdExceptionAdapter() override = default;
    virtual std::string Message() const = 0;
};

/// A traceable failure that is also a standard exception of class T, so that code that
/// knows only the standard classes still catches it.
template <class T>
class ExceptionAdapter : public StdExceptionAdapter<T>, public TraceableExceptionAdapter {
    static constexpr bool takesMessage = std::is_constructible_v<T, const std::string&>;

public:
    ExceptionAdapter(const std::string& message, const std::string& location)
        : ExceptionAdapter(message, location, std::integral_constant<bool, takesMessage>()) {}
    ~ExceptionAdapter() override = default;

    const char* what() const noexcept override { return message_.c_str(); }
    std::string Message() const override { return message_; }
    std::string Description() const override { return what(); }

private:
    ExceptionAdapter(const std::string& message, const std::string& location, std::true_type)
        : StdExceptionAdapter<T>(message), TraceableExceptionAdapter(location), message_(message) {}
    ExceptionAdapter(const std::string& message, const std::string& location, std::false_type)
        : StdExceptionAdapter<T>(), TraceableExceptionAdapter(location), message_(message) {}

    std::string message_;
};

} // namespace Varneth::Utilities::Exceptions
