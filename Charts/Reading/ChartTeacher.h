// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Model/ChartLayout.h"
#include "Charts/Model/ChartPlacement.h"
#include "Charts/Table/TableSession.h"

#include <array>
#include <optional>
#include <string>

namespace Varneth::Charts {

/// The host's side of teaching: it shows the questions and tells when the user says the
/// head is over the patch. Called on the teaching thread, between calls of the driver; a
/// method may throw to stop the teaching.
class TeachingQuestions {
public:
    virtual ~TeachingQuestions() = default;
    /// The user is to bring the head over `patch`, the `index`th teaching patch (0 to 2),
    /// described by `where` ("the first patch of the first strip, beside the top-left mark").
    virtual void Ask(int index, const ChartPatch& patch, const std::string& where) = 0;
    /// Waits up to `milliseconds` for the user to say the head is there (a key, a click):
    /// true when they did. Between the calls the teacher looks at the instrument's button,
    /// whose press answers as well, and at the interrupt request.
    virtual bool Answered(int milliseconds) = 0;
    /// Where the head was found over `patch`, table millimetres.
    virtual void Taught(int index, const ChartPatch& patch, const Point& at) = 0;
};

/// Finds where a chart lies on the table from its three teaching patches (the layout's
/// TeachingPatches), over which the user brings the head by hand: the hold is released so
/// that the head moves freely, each patch is asked for in turn, and the head's position is
/// taken when the user answers or presses the instrument's button.
class ChartTeacher {
public:
    /// How long one wait for an answer lasts before the button is looked at again.
    static constexpr int PollMilliseconds = 100;

    /// The description of the `index`th teaching patch for the user.
    static const char* Where(int index);

    /// The table positions (mm) of the three teaching patches, for ChartPlacement::FromTaught;
    /// a patch that is taught twice (a one-strip or one-patch chart) is asked for once. What
    /// the session raises passes through, and so does what `questions` throws.
    static std::array<Point, 3> Teach(TableSession& session, const ChartLayout& layout,
                                      TeachingQuestions& questions);
    /// Right after teaching: scans the sheet's code strip through the placement taught
    /// (SheetCheck) and throws ChartError (Kind::Placement) for a sheet that is not the
    /// wanted one of the layout `layoutName` names, or lies elsewhere than the points say. A
    /// note comes back when nothing could be checked: a layout without a code strip, or a
    /// table that could not scan (the read checks again before it reads).
    static std::optional<std::string> Confirm(TableSession& session, const ChartLayout& layout,
                                              const ChartPlacement& placement,
                                              const std::string& layoutName);
};

} // namespace Varneth::Charts
