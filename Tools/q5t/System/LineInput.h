// SPDX-License-Identifier: MIT
#pragma once
#include <memory>
#include <string>

namespace Varneth::Tools::q5t {

/// Lines the user types, waited for a little at a time, so that q5t can watch the
/// instrument's button and the interrupts while it waits for Enter.
class LineInput {
public:
    enum class Result {
        Line,    ///< a whole line arrived (its text is dropped)
        Timeout, ///< nothing in the time given
        Closed,  ///< the input ended: nothing will ever come
    };
    virtual ~LineInput() = default;
    /// Waits at most `milliseconds` for the next line.
    virtual Result Wait(int milliseconds) = 0;

    /// The process's standard input. One implementation per operating system (Posix/,
    /// Win32/).
    static std::unique_ptr<LineInput> Standard();
};

} // namespace Varneth::Tools::q5t
