// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <vector>

namespace Varneth::Charts {

/// What a read of a chart tells its host while it runs. `text` is a sentence for the user
/// ("reading strip B (2 of 5)"); the other members say the same as numbers.
struct ReadEvent {
    enum class Kind {
        NothingToResume, ///< a resume was asked, but there is no measurement file: all is read
        Calibrating,     ///< calibrating on the white tile
        Calibrated,
        Reading,     ///< scanning `strip` (a row of a chart of rows), the `number`th of `of`
        StripFailed, ///< the scan of `strip` did not fit; `text` says why and what comes next
        Warning,     ///< `strip` is kept, but the strip check finds it suspect
        Done,        ///< every strip read
    };
    Kind kind = Kind::Reading;
    int strip = -1; ///< zero-based
    int number = 0; ///< from 1
    int of = 0;
    int attempt = 0; ///< 0 for the first scan of a strip, 1 for the second, ...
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
