// SPDX-License-Identifier: MIT
#include "Charts/CApi/CallbackListener.h"

#include <algorithm>

namespace Varneth::Charts::CApi {

using Kind = ReadEvent::Kind;
static_assert(static_cast<int>(Kind::NothingToResume) == Q5CHART_PROGRESS_NOTHING_TO_RESUME &&
              static_cast<int>(Kind::Calibrating) == Q5CHART_PROGRESS_CALIBRATING &&
              static_cast<int>(Kind::Calibrated) == Q5CHART_PROGRESS_CALIBRATED &&
              static_cast<int>(Kind::Reading) == Q5CHART_PROGRESS_READING &&
              static_cast<int>(Kind::StripFailed) == Q5CHART_PROGRESS_STRIP_FAILED &&
              static_cast<int>(Kind::Warning) == Q5CHART_PROGRESS_WARNING &&
              static_cast<int>(Kind::Done) == Q5CHART_PROGRESS_DONE);

void CallbackListener::Progress(const ReadEvent& event) {
    if (settings_.progress == nullptr) {
        return;
    }
    const Q5ChartProgress progress{static_cast<int>(event.kind),
                                   event.strip,
                                   event.number,
                                   event.of,
                                   event.attempt,
                                   event.text.c_str()};
    settings_.progress(settings_.user, &progress);
}

void CallbackListener::StripsKept(const std::vector<bool>& kept) {
    // The strip just written is the one that was not kept before.
    int written = -1;
    for (std::size_t strip = 0; strip < kept.size() && !kept_.empty(); ++strip) {
        if (kept[strip] && !kept_[strip]) {
            written = static_cast<int>(strip);
        }
    }
    kept_ = kept;
    if (settings_.stripKept != nullptr) {
        settings_.stripKept(settings_.user, written,
                            static_cast<int>(std::count(kept.begin(), kept.end(), true)),
                            static_cast<int>(kept.size()));
    }
}

} // namespace Varneth::Charts::CApi
