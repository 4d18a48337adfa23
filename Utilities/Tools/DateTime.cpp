#include "Utilities/Tools/DateTime.h"

#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/Clock.h"

namespace Varneth::Utilities::Tools {

DateTime::DateTime() : time_(0) {
    Q5_TRY
    Update();
    Q5_CATCH("Varneth::Utilities::Tools::DateTime::DateTime")
}

void DateTime::Update() {
    time_ = Clock::CalendarTime();
}

} // namespace Varneth::Utilities::Tools
