// SPDX-License-Identifier: MIT
#pragma once
#include <stdexcept>
#include <string>

namespace Varneth::Tools::q5t {

/// Exit codes of q5t, documented in its help text.
enum ExitCode {
    ExitSuccess = 0,
    ExitTableFailure = 1,  ///< a library call failed, or measured patches did not match
    ExitUsage = 2,         ///< bad command line
    ExitHostFailure = 3,   ///< the library could not be loaded, or a file could not be used
    ExitInterrupted = 130, ///< stopped by SIGINT (Ctrl-C)
    ExitTerminated = 143   ///< stopped by SIGTERM
};

/// A failure of q5t itself (not of a library call): the message is shown as it is.
class HostError : public std::runtime_error {
public:
    HostError(const std::string& message, ExitCode exitCode)
        : std::runtime_error(message), exitCode_(exitCode) {}
    ExitCode GetExitCode() const { return exitCode_; }

private:
    ExitCode exitCode_;
};

/// A library call that returned a failure; carries what the library said about it.
class CallError : public HostError {
public:
    /// Calls that return no code (Q5_GetOption) fail with NoCode.
    static constexpr int NoCode = -1;

    CallError(const std::string& function, int code, const std::string& lastError,
              const std::string& extended)
        : HostError(function + " failed" +
                        (code == NoCode ? std::string() : " with code " + std::to_string(code)) +
                        ": " + lastError,
                    ExitTableFailure),
          function_(function), code_(code), lastError_(lastError), extended_(extended) {}
    const std::string& Function() const { return function_; }
    int Code() const { return code_; }
    const std::string& LastError() const { return lastError_; }
    /// The library's "ExtendedErrorInformation" for the failed call.
    const std::string& Extended() const { return extended_; }
    /// The option key of a failed Q5_GetOption or Q5_SetOption; empty for other calls.
    const std::string& OptionKey() const { return optionKey_; }
    void SetOptionKey(const std::string& key) { optionKey_ = key; }
    /// What the failure means and what to do about it, where the chart library's session
    /// can tell more than the library's message (a clause); empty otherwise.
    const std::string& Meaning() const { return meaning_; }
    void SetMeaning(const std::string& meaning) { meaning_ = meaning; }

private:
    std::string function_;
    int code_;
    std::string lastError_;
    std::string extended_;
    std::string optionKey_;
    std::string meaning_;
};

} // namespace Varneth::Tools::q5t
