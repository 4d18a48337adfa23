// SPDX-License-Identifier: MIT
#pragma once
#include "Utilities/Exceptions/Cause.h"

#include <ostream>
#include <string>
#include <vector>

namespace Varneth::Utilities::Exceptions {

/// Root of the library's failures: a trace of locations (oldest first, one entry added
/// by every guard the exception passes) and an optional cause.
class TraceableException {
public:
    explicit TraceableException(const std::string& location);
    virtual ~TraceableException();
    virtual std::string Description() const = 0;

    void AddLocation(const std::string& location) { trace_.push_back(location); }
    const std::vector<std::string>& Trace() const { return trace_; }
    const Cause& GetCause() const { return cause_; }
    void SetCause(const Cause& cause) { cause_ = cause; }

    /// Takes over another exception's trace and cause (used when one failure is re-made
    /// as another class without losing where it came from).
    void CopyTraceFrom(const TraceableException& other);

    /// The trace print: non-empty entries, the first after "\t", later ones after "\n\t";
    /// then the cause, if any, with its type, message and locations.
    void PrintTrace(std::ostream& out) const;
    std::string TraceText() const;

private:
    std::vector<std::string> trace_;
    Cause cause_;
};

/// A traceable failure whose description is its message.
class TraceableExceptionAdapter : public TraceableException {
public:
    using TraceableException::TraceableException;
    ~TraceableExceptionAdapter() override;
    std::string Description() const override { return Message(); }
    virtual std::string Message() const = 0;
};

} // namespace Varneth::Utilities::Exceptions
