// SPDX-License-Identifier: MIT
#include "Charts/Files/ClassicNumbers.h"

#include <clocale>
#include <locale.h>
#include <string>

namespace Varneth::Charts {

struct ClassicNumbers::Saved {
    int previousMode = -1;
    std::string previousNumbers;
    bool changed = false;
};

ClassicNumbers::ClassicNumbers() : saved_(std::make_unique<Saved>()) {
    // The C runtime's locale becomes this thread's own, then its numbers classic. A
    // runtime without thread locales (Wine's msvcrt.dll) changes the process's numbers
    // instead, which is the same for a host that reads and writes chart files on one thread.
    saved_->previousMode = _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
    const char* numbers = std::setlocale(LC_NUMERIC, nullptr);
    if (numbers == nullptr) {
        return;
    }
    saved_->previousNumbers = numbers;
    saved_->changed = std::setlocale(LC_NUMERIC, "C") != nullptr;
}

ClassicNumbers::~ClassicNumbers() {
    if (saved_->changed) {
        std::setlocale(LC_NUMERIC, saved_->previousNumbers.c_str());
    }
    if (saved_->previousMode != -1) {
        _configthreadlocale(saved_->previousMode);
    }
}

} // namespace Varneth::Charts
