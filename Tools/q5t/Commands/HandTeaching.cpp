// SPDX-License-Identifier: MIT
#include "Commands/HandTeaching.h"

#include "Charts/Files/PlacementFile.h"
#include "Charts/Files/ReplaceFile.h"
#include "Charts/Reading/ChartTeacher.h"
#include "Failures/ChartFailure.h"
#include "Failures/HostError.h"
#include "Output/Numbers.h"
#include "System/InterruptSignals.h"
#include "Table/SimulatorControl.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace Varneth::Tools::q5t {

using Charts::ChartPatch;
using Charts::ChartPlacement;

namespace {

std::string Mm(const Point& point) {
    return FormatFixed(point.x, 2) + " " + FormatFixed(point.y, 2) + " mm";
}

// The questions of teaching on q5t's console: the user answers with Enter (or the
// instrument's button, which the teacher watches).
class ConsoleQuestions : public Charts::TeachingQuestions {
public:
    ConsoleQuestions(std::ostream& out, LineInput& input) : out_(out), input_(input) {}

    void Ask(int index, const ChartPatch& patch, const std::string& where) override {
        if (index == 0) {
            out_ << "Bring the head over the middle of each patch by hand, then press the "
                    "instrument's button or Enter.\n";
        }
        out_ << patch.Location() << " (" << where << "): " << std::flush;
        open_ = true;
    }
    bool Answered(int milliseconds) override {
        if (!inputOpen_) {
            // Nothing can be typed any more: the button alone.
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            return false;
        }
        const LineInput::Result result = input_.Wait(milliseconds);
        inputOpen_ = result != LineInput::Result::Closed;
        return result == LineInput::Result::Line;
    }
    void Taught(int, const ChartPatch&, const Point& at) override {
        out_ << Mm(at) << "\n";
        open_ = false;
    }
    /// Whether a question waits for its answer on the line.
    bool Open() const { return open_; }

private:
    std::ostream& out_;
    LineInput& input_;
    bool inputOpen_ = true;
    bool open_ = false;
};

std::array<Point, 3> TeachByHandOnTheConsole(CommandContext& context, const ChartLayout& layout) {
    std::unique_ptr<LineInput> standard;
    LineInput* input = context.console.input;
    if (input == nullptr) {
        standard = LineInput::Standard();
        input = standard.get();
    }
    ConsoleQuestions questions(context.console.out, *input);
    try {
        return WithChartFailures(
            [&] { return Charts::ChartTeacher::Teach(context.session, layout, questions); });
    } catch (...) {
        // The question ends its line before q5t says why it stopped.
        if (questions.Open()) {
            context.console.out << "\n";
        }
        throw;
    }
}

} // namespace

std::array<Point, 3> HandTeaching::ByHand(CommandContext& context, const ChartLayout& layout) {
    return TeachByHandOnTheConsole(context, layout);
}

std::array<Point, 3> HandTeaching::FromSimulator(CommandContext& context,
                                                 const ChartLayout& layout) {
    const std::array<Point, 3> taught = SimulatorControl(context.library).TeachingPoints(layout);
    const auto patches = layout.TeachingPatches();
    for (int i = 0; i < 3; ++i) {
        if (i == 0 || patches[i] != patches[0]) {
            context.console.out << patches[i]->Location() << ": " << Mm(taught[i]) << "\n";
        }
    }
    return taught;
}

ChartPlacement HandTeaching::Place(CommandContext& context, const ChartLayout& layout,
                                   const std::array<Point, 3>& taught,
                                   const std::string& layoutPath, const std::string& out) {
    const ChartPlacement placement =
        WithChartFailures([&] { return ChartPlacement::FromTaught(layout, taught); });
    // The sheet taught is this layout's and lies where the points say, before the
    // placement is written.
    if (layout.HasCodeStrip()) {
        context.console.Note() << "checking the sheet's code strip: the head moves\n" << std::flush;
    }
    const std::optional<std::string> note = WithChartFailures([&] {
        return Charts::ChartTeacher::Confirm(context.session, layout, placement,
                                             std::filesystem::path(layoutPath).filename().string());
    });
    if (note) {
        context.console.err << "q5t: warning: " << *note << "\n";
    }
    InterruptSignals::ThrowIfInterrupted();
    WithChartFailures([&] {
        Charts::ReplaceFile(out, [&](const std::string& path) {
            Charts::PlacementFile::Write(path, placement, layout, layoutPath);
        });
    });
    std::ostream& stream = context.console.Note();
    stream << "placement: chart origin at " << Mm(placement.Origin()) << ", turned "
           << FormatFixed(placement.RotationDegrees(), 2) << " degrees, scale "
           << FormatFixed(placement.ScaleAlong(), 4) << " along and "
           << FormatFixed(placement.ScaleAcross(), 4) << " across the strips\n"
           << "wrote " << out << "\n";
    return placement;
}

int HandTeaching::ChooseSheet(const Charts::ChartSheets& chart, const std::string& text,
                              const std::string& command) {
    const int count = chart.Count();
    if (text.empty()) {
        if (count > 1) {
            throw HostError("the layout is a chart of " + std::to_string(count) +
                                " sheets: " + command + " one of them with --sheet K (1 to " +
                                std::to_string(count) + ")",
                            ExitUsage);
        }
        return 1;
    }
    const int number = ParseCount(text, "--sheet", 1);
    if (number > count) {
        throw HostError("the layout has no sheet " + text + " (" +
                            (count == 1 ? std::string("it is a chart of one sheet")
                                        : "its sheets are 1 to " + std::to_string(count)) +
                            ")",
                        ExitUsage);
    }
    return number;
}

std::string HandTeaching::PlacementPath(const std::string& layoutPath,
                                        const Charts::ChartLayout& sheet) {
    const std::filesystem::path layout(layoutPath);
    const std::string stem = (layout.parent_path() / layout.stem()).string();
    return sheet.SheetCount() == 1
               ? stem + ".placement"
               : stem + "-" + std::to_string(sheet.SheetNumber()) + ".placement";
}

} // namespace Varneth::Tools::q5t
