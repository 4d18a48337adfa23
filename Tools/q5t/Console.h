#pragma once
#include <ostream>

namespace Varneth::Tools::q5t {

/// Where q5t writes: results to `out`, errors and progress to `err`. Progress shows only
/// when `terminal` is set (q5t sets it when its error output is a terminal).
struct Console {
    std::ostream& out;
    std::ostream& err;
    bool terminal = false;
};

} // namespace Varneth::Tools::q5t
