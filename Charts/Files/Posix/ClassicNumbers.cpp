// SPDX-License-Identifier: MIT
#include "Charts/Files/ClassicNumbers.h"

#include <clocale>
#include <locale.h>

namespace Varneth::Charts {

struct ClassicNumbers::Saved {
    locale_t classic = nullptr;
    locale_t previous = nullptr;
};

ClassicNumbers::ClassicNumbers() : saved_(std::make_unique<Saved>()) {
    // A copy of the process's locale with classic numbers; newlocale takes over the copy.
    locale_t copy = duplocale(LC_GLOBAL_LOCALE);
    saved_->classic = copy != nullptr ? newlocale(LC_NUMERIC_MASK, "C", copy) : nullptr;
    if (saved_->classic == nullptr && copy != nullptr) {
        freelocale(copy);
    }
    if (saved_->classic != nullptr) {
        saved_->previous = uselocale(saved_->classic);
    }
}

ClassicNumbers::~ClassicNumbers() {
    if (saved_->classic != nullptr) {
        uselocale(saved_->previous);
        freelocale(saved_->classic);
    }
}

} // namespace Varneth::Charts
