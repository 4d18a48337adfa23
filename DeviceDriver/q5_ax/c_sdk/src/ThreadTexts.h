// SPDX-License-Identifier: MIT
#pragma once
#include "Utilities/Tools/RecursiveMutex.h"
#include "Utilities/Tools/ThreadSlot.h"

#include <string>
#include <unordered_set>

/// The texts that Q5_GetOption returns, one for each calling thread, so that a thread's text
/// stays put while other threads, any number of them, read options: it lives until the
/// thread ends or the library is unloaded. Callers of ForThisThread hold the exports' lock.
class ThreadTexts {
public:
    ThreadTexts();
    ThreadTexts(const ThreadTexts&) = delete;
    ThreadTexts& operator=(const ThreadTexts&) = delete;

    /// The calling thread's text. It never moves: a pointer into it stays valid while other
    /// threads come and go, until this thread changes it. Without a slot of the system's
    /// (none left) or memory for a text, the one text that such threads share. Never fails.
    std::string& ForThisThread() noexcept;

private:
    struct Text {
        ThreadTexts* owner;
        std::string text;
    };
    /// The texts of the threads that have one; at its end, frees those still there.
    struct Registry {
        ~Registry();
        /// Threads end outside the exports' lock.
        Varneth::Utilities::Tools::RecursiveMutex mutex;
        std::unordered_set<Text*> texts;
    };
    /// At a thread's end: frees its text.
    static void Release(void* text);

    Registry registry_;
    std::string shared_;
    /// Last, so that it goes first: no thread's end reaches Release once the registry and
    /// the texts are going.
    Varneth::Utilities::Tools::ThreadSlot slot_;
};
