// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <vector>

namespace Varneth::Charts {

/// What a read of a chart tells its host while it runs. `text` is a sentence for the user
/// ("reading strip B (2 of 5)"); the other members say the same as numbers.
struct ReadEvent {
    /// The values of q5chart.h's Q5ChartProgressKind.
    enum class Kind {
        NothingToResume = 0, ///< a resume was asked, but there is no measurement file: all read
        Calibrating = 1,     ///< calibrating on the white tile; with `attempt` 1 or more again,
                             ///< after a failed dirt check (`text` says so)
        Calibrated = 2,
        Reading = 3,     ///< scanning `strip` (a row of a chart of rows), the `number`th of
                         ///< `of`; `attempt` past the retries: by geometry
        StripFailed = 4, ///< the scan of `strip` did not fit; `text` says why and what comes next
        Warning = 5,     ///< `strip` is kept, but the strip check finds it suspect
        Done = 6,        ///< every strip read
    };
    Kind kind = Kind::Reading;
    int strip = -1; ///< zero-based
    int number = 0; ///< from 1
    int of = 0;
    int attempt = 0; ///< 0 for the first scan of a strip (calibration), 1 for the second, ...
    std::string text;
};

/// The host's side of a read: called on the reading thread, between calls of the driver. A
/// listener may throw to stop the read (the measurement file keeps what it holds), and may
/// make the interrupt request that the read looks at next.
class ReadListener {
public:
    virtual ~ReadListener() = default;
    virtual void Progress(const ReadEvent& event) { (void)event; }
    /// The measurement file holds the strips marked in `kept` (a strip is only marked once
    /// the file on disk holds it): once before the first scan (what a resumed read found),
    /// then after every strip written.
    virtual void StripsKept(const std::vector<bool>& kept) { (void)kept; }
};

} // namespace Varneth::Charts
