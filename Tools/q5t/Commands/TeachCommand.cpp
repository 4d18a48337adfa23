// SPDX-License-Identifier: MIT
#include "Commands/TeachCommand.h"

#include "Charts/Files/LayoutFile.h"
#include "Charts/Files/PlacementFile.h"
#include "Charts/Files/ReplaceFile.h"
#include "Charts/Model/ChartPlacement.h"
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

std::array<Point, 3> TeachByHand(CommandContext& context, const ChartLayout& layout) {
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

// Where the simulated chart's teaching patches lie, as a user would have found them.
std::array<Point, 3> TeachFromSimulator(CommandContext& context, const ChartLayout& layout) {
    const std::array<Point, 3> taught = SimulatorControl(context.library).TeachingPoints(layout);
    const auto patches = layout.TeachingPatches();
    for (int i = 0; i < 3; ++i) {
        if (i == 0 || patches[i] != patches[0]) {
            context.console.out << patches[i]->Location() << ": " << Mm(taught[i]) << "\n";
        }
    }
    return taught;
}

} // namespace

TeachCommand::TeachCommand()
    : Command({"teach",
               "--layout FILE [--out PLACEMENT] [--from-simulator]",
               "find where the chart lies on the table from three patches",
               {{"Releases the hold so that the head moves by hand, asks for three patches of the\n"
                 "chart in turn (the first and last patch of the first strip, the first patch of "
                 "the\n"
                 "last strip), reads where the head is when the instrument's button or Enter is\n"
                 "pressed, and writes the chart's placement (offset, rotation and scale) for\n"
                 "read-chart --placement. Points whose distances do not fit the layout (a wrong\n"
                 "patch taught) or that lie mirrored are refused, naming the patches; so is a\n"
                 "sheet whose code strip is not this layout's or not where the points put it.\n",
                 {{"layout", 1, "FILE", "", "the chart layout (q5t layout)"},
                  {"out", 1, "PLACEMENT", "",
                   "the placement file (default: the layout's name, .placement)"},
                  {"from-simulator", 0, "", "",
                   "on the simulated table: the patches where the simulated\n"
                   "chart lies, without asking"}}}}}) {}

Command::Action TeachCommand::Prepare(const CommandLine& line) const {
    RefuseJson(line);
    line.ExpectPositionals(0, "q5t teach --layout FILE [--out PLACEMENT] [--from-simulator]");
    if (!line.Has("layout")) {
        throw HostError("q5t teach needs the chart's layout: --layout FILE", ExitUsage);
    }
    const std::string layoutPath = line.Value("layout", "");
    const std::filesystem::path layoutFile(layoutPath);
    const std::string out =
        line.Value("out", (layoutFile.parent_path() / layoutFile.stem()).string() + ".placement");
    const bool fromSimulator = line.Has("from-simulator");
    return [layoutPath, layoutFile, out, fromSimulator](CommandContext& context) {
        const ChartLayout layout =
            WithChartFailures([&] { return Charts::LayoutFile::Read(layoutPath); });
        RefuseToOverwrite(out, "placement", layoutPath, "layout", "PLACEMENT with --out");
        context.session.SetUnit(Unit::Millimetre);
        const std::array<Point, 3> taught =
            fromSimulator ? TeachFromSimulator(context, layout) : TeachByHand(context, layout);
        const ChartPlacement placement =
            WithChartFailures([&] { return ChartPlacement::FromTaught(layout, taught); });
        // The sheet taught is this layout's and lies where the points say, before the
        // placement is written.
        if (layout.HasCodeStrip()) {
            context.console.Note() << "checking the sheet's code strip: the head moves\n"
                                   << std::flush;
        }
        const std::optional<std::string> note = WithChartFailures([&] {
            return Charts::ChartTeacher::Confirm(context.session, layout, placement,
                                                 layoutFile.filename().string());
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
    };
}

} // namespace Varneth::Tools::q5t
