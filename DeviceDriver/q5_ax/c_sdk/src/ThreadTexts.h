#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// The texts that Q5_GetOption returns, one per calling thread, so that a thread's text
/// stays put while another thread reads an option. Kept for the Capacity threads that used
/// theirs last: the text of a thread beyond them is given to the next new one. Callers
/// hold the exports' lock.
class ThreadTexts {
public:
    static constexpr size_t Capacity = 64;

    /// The calling thread's text.
    std::string& ForThisThread();

private:
    struct Entry {
        const void* thread;
        uint64_t lastUse;
        std::string text;
    };
    std::vector<Entry> entries_;
    uint64_t uses_ = 0;
};
