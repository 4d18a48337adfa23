// SPDX-License-Identifier: MIT
#include "Charts/Reading/ChartTeacher.h"

#include "Charts/Reading/SheetCheck.h"

namespace Varneth::Charts {

namespace {

const char* const Descriptions[3] = {
    "the first patch of the first strip, beside the top-left mark",
    "the last patch of the first strip, beside the top-right mark",
    "the first patch of the last strip, beside the bottom-left mark"};

// Waits until the user answers or presses the instrument's button (a press, not a button
// held from before).
void WaitForPress(TableSession& session, TeachingQuestions& questions) {
    bool released = !session.KeyPressed();
    for (;;) {
        if (questions.Answered(ChartTeacher::PollMilliseconds)) {
            return;
        }
        session.ThrowIfInterrupted();
        const bool down = session.KeyPressed();
        if (down && released) {
            return;
        }
        released = released || !down;
    }
}

} // namespace

const char* ChartTeacher::Where(int index) {
    return index >= 0 && index < 3 ? Descriptions[index] : "";
}

std::array<Point, 3> ChartTeacher::Teach(TableSession& session, const ChartLayout& layout,
                                         TeachingQuestions& questions) {
    // The head is moved by hand: the motors let go.
    session.SetOption("Q5THoldPosition", "no");
    const auto patches = layout.TeachingPatches();
    std::array<Point, 3> taught{};
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && patches[i] == patches[0]) {
            taught[i] = taught[0];
            continue;
        }
        questions.Ask(i, *patches[i], Where(i));
        WaitForPress(session, questions);
        taught[i] = session.Position();
        questions.Taught(i, *patches[i], taught[i]);
    }
    return taught;
}

std::optional<std::string> ChartTeacher::Confirm(TableSession& session, const ChartLayout& layout,
                                                 const ChartPlacement& placement,
                                                 const std::string& layoutName) {
    try {
        return SheetCheck(layout, layoutName).Run(session, placement);
    } catch (const ChartError& failure) {
        if (failure.GetKind() != ChartError::Kind::Table &&
            failure.GetKind() != ChartError::Kind::Reading) {
            throw;
        }
        // The placement is what the user taught; the read scans the code strip again.
        return std::string("the sheet's code strip could not be read after teaching (") +
               failure.what() + "): read-chart checks it before it reads";
    }
}

} // namespace Varneth::Charts
