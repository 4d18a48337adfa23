#pragma once
#include "LineInput.h"

#include <istream>
#include <ostream>

namespace Varneth::Tools::q5t {

/// Where q5t writes and reads: results to `out`, errors and progress to `err`. Progress shows
/// only when `terminal` is set (q5t sets it when its error output is a terminal). Answers to
/// its questions come from `in`; without it every question is answered no. `input` is where
/// the user presses Enter while q5t also watches the instrument's button.
struct Console {
    std::ostream& out;
    std::ostream& err;
    bool terminal = false;
    std::istream* in = nullptr;
    /// Null for the process's standard input.
    LineInput* input = nullptr;
};

} // namespace Varneth::Tools::q5t
