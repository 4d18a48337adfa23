#include "ClassicNumbers.h"

#include <clocale>
#include <locale.h>

namespace Varneth::Tools::q5t {

ClassicNumbers::ClassicNumbers() {
    // A copy of the process's locale with classic numbers; newlocale takes over the copy.
    locale_t copy = duplocale(LC_GLOBAL_LOCALE);
    locale_t classic = copy != nullptr ? newlocale(LC_NUMERIC_MASK, "C", copy) : nullptr;
    if (classic == nullptr && copy != nullptr) {
        freelocale(copy);
    }
    if (classic != nullptr) {
        classic_ = classic;
        previous_ = uselocale(classic);
    }
}

ClassicNumbers::~ClassicNumbers() {
    if (classic_ != nullptr) {
        uselocale(static_cast<locale_t>(previous_));
        freelocale(static_cast<locale_t>(classic_));
    }
}

} // namespace Varneth::Tools::q5t
