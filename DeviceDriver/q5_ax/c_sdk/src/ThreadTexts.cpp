// SPDX-License-Identifier: MIT
#include "ThreadTexts.h"

#include <algorithm>

namespace {

// Its address tells the threads apart. Trivially destructible: a thread-local object with
// a destructor would keep this library loaded past the host's dlclose and then unload it
// from under its own static destructors at exit.
thread_local char threadMark;

} // namespace

std::string& ThreadTexts::ForThisThread() {
    const void* thread = &threadMark;
    const auto end = entries_.begin() + static_cast<std::ptrdiff_t>(used_);
    auto found = std::find_if(entries_.begin(), end,
                              [&](const Entry& entry) { return entry.thread == thread; });
    if (found == end) {
        found = used_ < Capacity ? entries_.begin() + static_cast<std::ptrdiff_t>(used_++)
                                 : std::min_element(entries_.begin(), entries_.end(),
                                                    [](const Entry& a, const Entry& b) {
                                                        return a.lastUse < b.lastUse;
                                                    });
        found->thread = thread;
    }
    found->lastUse = ++uses_;
    return found->text;
}
