// SPDX-License-Identifier: MIT
#pragma once
#include "System/LineInput.h"

#include <istream>
#include <ostream>

namespace Varneth::Tools::q5t {

/// Where q5t writes and reads: results to `out`, errors and progress to `err`. Progress shows
/// only when `terminal` is set (q5t sets it when its error output is a terminal and --quiet
/// is not given). Answers to its questions come from `in`; without it every question is
/// answered no. `input` is where the user presses Enter while q5t also watches the
/// instrument's button.
struct Console {
    std::ostream& out;
    std::ostream& err;
    bool terminal = false;
    std::istream* in = nullptr;
    /// Null for the process's standard input.
    LineInput* input = nullptr;
    /// --quiet: no progress, and no confirmations of what a command did.
    bool quiet = false;

    /// Where a confirmation goes ("foil: on", "wrote 8 patches ..."): `out`, or nowhere
    /// with --quiet. Results a command exists for (info, position, ...) go to `out` always.
    std::ostream& Note() const {
        static std::ostream nowhere(nullptr);
        return quiet ? nowhere : out;
    }
};

} // namespace Varneth::Tools::q5t
