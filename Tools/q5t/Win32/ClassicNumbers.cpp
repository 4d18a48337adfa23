#include "ClassicNumbers.h"

#include <clocale>
#include <locale.h>
#include <string>

namespace Varneth::Tools::q5t {

// The C runtime's locale is per process unless a thread asks for its own: this thread takes
// its own, with classic numbers, and gives both back afterwards.
struct ClassicNumbers::Saved {
    int mode = 0;
    std::string numeric;
};

ClassicNumbers::ClassicNumbers() : saved_(std::make_unique<Saved>()) {
    saved_->mode = _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
    const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
    saved_->numeric = numeric != nullptr ? numeric : "C";
    std::setlocale(LC_NUMERIC, "C");
}

ClassicNumbers::~ClassicNumbers() {
    std::setlocale(LC_NUMERIC, saved_->numeric.c_str());
    _configthreadlocale(saved_->mode);
}

} // namespace Varneth::Tools::q5t
