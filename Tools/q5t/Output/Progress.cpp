// SPDX-License-Identifier: MIT
#include "Output/Progress.h"

namespace Varneth::Tools::q5t {

namespace {
// Back to the start of the line and clear it.
const char* const Rewind = "\r\033[K";
} // namespace

Progress::~Progress() {
    if (open_) {
        stream_ << '\n' << std::flush;
    }
}

void Progress::Show(const std::string& text) {
    if (!enabled_) {
        return;
    }
    stream_ << Rewind << text << std::flush;
    open_ = true;
}

void Progress::Done(const std::string& text) {
    if (!enabled_) {
        return;
    }
    stream_ << Rewind << text << '\n' << std::flush;
    open_ = false;
}

void Progress::Clear() {
    if (!enabled_ || !open_) {
        return;
    }
    stream_ << Rewind << std::flush;
    open_ = false;
}

} // namespace Varneth::Tools::q5t
