// SPDX-License-Identifier: MIT
#include "Utilities/Exceptions/TraceableException.h"

#include <sstream>

namespace Varneth::Utilities::Exceptions {

TraceableException::TraceableException(const std::string& location) : trace_{location} {}

TraceableException::~TraceableException() = default;

TraceableExceptionAdapter::~TraceableExceptionAdapter() = default;

void TraceableException::CopyTraceFrom(const TraceableException& other) {
    trace_ = other.trace_;
    cause_ = other.cause_;
}

void TraceableException::PrintTrace(std::ostream& out) const {
    bool first = true;
    for (const auto& entry : trace_) {
        if (entry.empty())
            continue;
        out << (first ? "\t" : "\n\t") << entry;
        first = false;
    }
    if (cause_.IsEmpty())
        return;
    out << "\ncaused by: " << cause_.TypeName() << ": " << cause_.what() << "\n";
    for (const auto& entry : cause_.Trace())
        if (!entry.empty())
            out << "\t" << entry << "\n";
}

std::string TraceableException::TraceText() const {
    std::ostringstream out;
    PrintTrace(out);
    return out.str();
}

} // namespace Varneth::Utilities::Exceptions
