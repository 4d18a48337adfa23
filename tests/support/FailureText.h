// SPDX-License-Identifier: MIT
#pragma once
// Header-only, so that suites over either platform half can use it.
#include "q5TableExceptions.h"

#include <functional>
#include <string>

namespace q5test {

/// The message of the CommunicationException `operation` throws, or a text saying that it
/// threw none, so that a comparison with the expected message fails readably.
inline std::string FailureText(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const CommunicationException& e) {
        return e.what();
    }
    return "(no CommunicationException)";
}

} // namespace q5test
