#pragma once
#include "LineInput.h"

#include <ostream>

namespace Varneth::Tools::q5t {

/// Where q5t writes and reads: results to `out`, errors and progress to `err`. Progress shows only
/// when `terminal` is set (q5t sets it when its error output is a terminal); `input` is what
/// the user types.
struct Console {
    std::ostream& out;
    std::ostream& err;
    bool terminal = false;
    /// Null for the process's standard input.
    LineInput* input = nullptr;
};

} // namespace Varneth::Tools::q5t
