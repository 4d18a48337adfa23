// SPDX-License-Identifier: MIT
// The Windows half of RecursiveMutex: a critical section, which its owner may enter again.
// (The C++ library of a MinGW tool chain built for the win32 thread model has no mutex.)
#include "Utilities/Tools/RecursiveMutex.h"

#include <windows.h>

namespace Varneth::Utilities::Tools {

struct RecursiveMutex::Native {
    // Never fails on the Windows versions that the library runs on.
    Native() { InitializeCriticalSection(&section); }
    ~Native() { DeleteCriticalSection(&section); }
    CRITICAL_SECTION section;
};

RecursiveMutex::RecursiveMutex() : native_(new Native()) {}

RecursiveMutex::~RecursiveMutex() = default;

void RecursiveMutex::Lock() noexcept {
    EnterCriticalSection(&native_->section);
}

void RecursiveMutex::Unlock() noexcept {
    LeaveCriticalSection(&native_->section);
}

} // namespace Varneth::Utilities::Tools
