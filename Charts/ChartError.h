// SPDX-License-Identifier: MIT
#pragma once
#include <optional>
#include <stdexcept>
#include <string>

namespace Varneth::Charts {

/// A call of the driver that failed, with what the driver said about it right after it (the
/// next call would replace its texts).
struct TableCall {
    /// Calls that return no code (Q5_GetOption, Q5_GetNumberOfAvailableSamples) fail with
    /// NoCode.
    static constexpr int NoCode = -1;

    std::string function; ///< "Q5_Scan", "Q5_GetOption(\"Q5TSerialNumber\")"
    int code = NoCode;
    std::string lastError; ///< the driver's "LastError"
    std::string extended;  ///< its "ExtendedErrorInformation"
    std::string optionKey; ///< the key of a failed Q5_GetOption or Q5_SetOption; else empty
    /// What the failure means for the user and what to do about it, where the library can
    /// tell more than the driver's message (a clause, in lower case); else empty.
    std::string meaning;

    /// "Q5_Scan failed with code 101: Position not reached.", then the meaning as a sentence
    /// of its own.
    std::string Text() const;
};

/// Every failure of the chart library: what kind of failure it is, for the host to act on
/// (q5t turns the kinds into its exit codes), and a sentence that says what failed and why,
/// naming the file, the patch or the strip. The values of the kinds are those of q5chart.h.
class ChartError : public std::runtime_error {
public:
    enum class Kind {
        Parameter = 1,        ///< a null or unusable argument at the C interface
        Setting = 2,          ///< a setting out of its range (paper, patch size, resolution)
        DoesNotFit = 3,       ///< the target's patches do not fit the paper
        BadFile = 4,          ///< a file that cannot be read or used (target, layout, ...)
        Geometry = 5,         ///< a layout whose geometry does not hold together
        CannotWrite = 6,      ///< a file or its folder cannot be written
        Driver = 7,           ///< the driver cannot be loaded or lacks a function
        Table = 8,            ///< a call of the driver failed (Call() tells which)
        Placement = 9,        ///< taught points that do not fit the layout; out of reach
        Reading = 10,         ///< the instrument does not find the patches where they lie
        Interrupted = 11,     ///< the caller asked the library to stop
        OutputComplete = 12,  ///< the measurement file holds the whole chart already
        OutputPartial = 13,   ///< it holds a part of the chart, and no resume was asked
        OutputUnusable = 14,  ///< it is there but cannot be resumed from
        OtherInstrument = 15, ///< it was read with another instrument or on another table
        Busy = 16,            ///< another read is writing the same measurement file
        Overwrite = 17,       ///< a file to write is one of the files read
        Internal = 18,        ///< what should not happen (Little CMS refusing a transform)
    };

    ChartError(Kind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
    /// A failed call of the driver (Kind::Table).
    explicit ChartError(TableCall call)
        : std::runtime_error(call.Text()), kind_(Kind::Table), call_(std::move(call)) {}

    Kind GetKind() const { return kind_; }
    /// The failed call, for Kind::Table.
    const std::optional<TableCall>& Call() const { return call_; }

private:
    Kind kind_;
    std::optional<TableCall> call_;
};

} // namespace Varneth::Charts
