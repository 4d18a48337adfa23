// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/ChartError.h"
#include "Failures/HostError.h"

#include <string>
#include <utility>

namespace Varneth::Tools::q5t {

/// q5t's exit code for a kind of failure of the chart library.
ExitCode ChartExitCode(Charts::ChartError::Kind kind);

/// Throws the chart library's failure as q5t reports it: HostError with its text, with what
/// q5t's options can do about it where they can, and q5t's exit code for its kind; an
/// interrupt as q5t's own Interrupted.
[[noreturn]] void ThrowChartFailure(const Charts::ChartError& error);

/// Runs `work`, turning a failure of the chart library into q5t's (ThrowChartFailure).
template <class Work>
decltype(auto) WithChartFailures(Work&& work) {
    try {
        return std::forward<Work>(work)();
    } catch (const Charts::ChartError& error) {
        ThrowChartFailure(error);
    }
}

/// Throws HostError (ExitUsage) when `out`, the file a command is about to write, is
/// `input`, a file the command reads: "the <written> would overwrite the <read> 'input':
/// choose another <option>".
void RefuseToOverwrite(const std::string& out, const std::string& written, const std::string& input,
                       const std::string& read, const std::string& option);

} // namespace Varneth::Tools::q5t
