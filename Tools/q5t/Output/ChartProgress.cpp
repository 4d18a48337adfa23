// SPDX-License-Identifier: MIT
#include "Output/ChartProgress.h"

namespace Varneth::Tools::q5t {

using Kind = Charts::ReadEvent::Kind;

void ChartProgress::Progress(const Charts::ReadEvent& event) {
    switch (event.kind) {
    case Kind::NothingToResume:
        err_ << "q5t: " << event.text << "\n";
        break;
    case Kind::Calibrating:
        if (event.attempt > 0) {
            // A calibration tried again is told like a strip read again.
            progress_.Clear();
            err_ << "q5t: " << event.text << "\n" << std::flush;
        } else {
            progress_.Show(event.text);
        }
        break;
    case Kind::Reading:
        progress_.Show(event.text);
        break;
    case Kind::Calibrated:
    case Kind::Done:
        progress_.Done(event.text);
        break;
    case Kind::StripFailed:
        progress_.Clear();
        err_ << "q5t: " << event.text << "\n";
        break;
    case Kind::Warning:
        progress_.Clear();
        err_ << "q5t: warning: " << event.text << "\n";
        break;
    }
}

} // namespace Varneth::Tools::q5t
