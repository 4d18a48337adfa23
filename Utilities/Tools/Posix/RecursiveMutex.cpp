// SPDX-License-Identifier: MIT
// The POSIX half of RecursiveMutex: the C++ library's recursive mutex.
#include "Utilities/Tools/RecursiveMutex.h"

#include <mutex>

namespace Varneth::Utilities::Tools {

struct RecursiveMutex::Native {
    std::recursive_mutex mutex;
};

RecursiveMutex::RecursiveMutex() : native_(new Native()) {}

RecursiveMutex::~RecursiveMutex() = default;

void RecursiveMutex::Lock() noexcept {
    // Throws only for a broken mutex or an exhausted recursion count; noexcept ends the
    // process then, as promised.
    native_->mutex.lock();
}

void RecursiveMutex::Unlock() noexcept {
    native_->mutex.unlock();
}

} // namespace Varneth::Utilities::Tools
