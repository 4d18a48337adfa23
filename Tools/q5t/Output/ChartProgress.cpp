// SPDX-License-Identifier: MIT
#include "Output/ChartProgress.h"

#include "Output/Numbers.h"

namespace Varneth::Tools::q5t {

using Kind = Charts::ReadEvent::Kind;

std::string ChartProgress::Timing(const Charts::ReadEvent& event) {
    if (clock_ == nullptr) {
        return "";
    }
    const double now = clock_->Seconds();
    if (stripsStart_ < 0.0) {
        stripsStart_ = now;
    }
    std::string text = ", " + Duration(now - start_) + " elapsed";
    // The strips read so far in this read set the pace of those left.
    const int done = event.number - 1;
    if (done > 0 && event.of >= event.number) {
        const double left = (now - stripsStart_) / done * (event.of - done);
        text += ", about " + Duration(left) + " left";
    }
    return text;
}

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
        progress_.Show(event.text + Timing(event));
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
