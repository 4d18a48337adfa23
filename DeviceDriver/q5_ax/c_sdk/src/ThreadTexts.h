// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

/// The texts that Q5_GetOption returns, one per calling thread, so that a thread's text
/// stays put while another thread reads an option. Kept for the Capacity threads that used
/// theirs last: the text of a thread beyond them is given to the next new one. Callers
/// hold the exports' lock.
class ThreadTexts {
public:
    static constexpr size_t Capacity = 64;

    /// The calling thread's text. It never moves: a pointer into it stays valid while other
    /// threads come and go, until this thread's text changes.
    std::string& ForThisThread();

private:
    struct Entry {
        const void* thread = nullptr;
        uint64_t lastUse = 0;
        std::string text;
    };
    std::array<Entry, Capacity> entries_;
    size_t used_ = 0;
    uint64_t uses_ = 0;
};
