// SPDX-License-Identifier: MIT
#include "Utilities/Tools/DateTime.h"

#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/Clock.h"

namespace Varneth::Utilities::Tools {

DateTime::DateTime() : time_(0) {
    Q5_GUARD("Varneth::Utilities::Tools::DateTime::DateTime")
    Update();
    Q5_CATCH()
}

void DateTime::Update() {
    time_ = Clock::CalendarTime();
}

} // namespace Varneth::Utilities::Tools
