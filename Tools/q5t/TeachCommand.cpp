// SPDX-License-Identifier: MIT
#include "TeachCommand.h"

#include "ChartPlacement.h"
#include "HostError.h"
#include "InterruptSignals.h"
#include "LayoutFile.h"
#include "Numbers.h"
#include "PlacementFile.h"
#include "ReplaceFile.h"
#include "SimulatorControl.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace Varneth::Tools::q5t {

namespace {

// How often the button is looked at while q5t waits for it.
constexpr int PollMs = 100;

const char* const Where[3] = {"the first patch of the first strip, beside the top-left mark",
                              "the last patch of the first strip, beside the top-right mark",
                              "the first patch of the last strip, beside the bottom-left mark"};

std::string Mm(const Point& point) {
    return FormatFixed(point.x, 2) + " " + FormatFixed(point.y, 2) + " mm";
}

// Waits until the user presses the instrument's button (a press, not a button held from
// before) or Enter.
void WaitForPress(TableSession& session, LineInput& input) {
    bool released = !session.KeyPressed();
    bool inputOpen = true;
    for (;;) {
        if (inputOpen) {
            const LineInput::Result result = input.Wait(PollMs);
            if (result == LineInput::Result::Line) {
                return;
            }
            inputOpen = result != LineInput::Result::Closed;
        } else {
            // Nothing can be typed any more: the button alone.
            std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
        }
        InterruptSignals::ThrowIfInterrupted();
        const bool down = session.KeyPressed();
        if (down && released) {
            return;
        }
        released = released || !down;
    }
}

std::array<Point, 3> TeachByHand(CommandContext& context, const ChartLayout& layout) {
    std::unique_ptr<LineInput> standard;
    LineInput* input = context.console.input;
    if (input == nullptr) {
        standard = LineInput::Standard();
        input = standard.get();
    }
    TableSession& session = context.session;
    std::ostream& out = context.console.out;
    // The head is moved by hand: the motors let go.
    session.SetOption("Q5THoldPosition", "no");
    out << "Bring the head over the middle of each patch by hand, then press the instrument's "
           "button or Enter.\n";
    const auto patches = layout.TeachingPatches();
    std::array<Point, 3> taught{};
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && patches[i] == patches[0]) {
            taught[i] = taught[0];
            continue;
        }
        out << patches[i]->Location() << " (" << Where[i] << "): " << std::flush;
        try {
            WaitForPress(session, *input);
            taught[i] = session.Position();
        } catch (...) {
            // The question ends its line before q5t says why it stopped.
            out << "\n";
            throw;
        }
        out << Mm(taught[i]) << "\n";
    }
    return taught;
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

TableCommands::Description TeachCommand::Describe() {
    TableCommands::Description description;
    description.name = "teach";
    description.usage = "--layout FILE [--out PLACEMENT] [--from-simulator]";
    description.summary = "find where the chart lies on the table from three patches";
    description.details =
        "Releases the hold so that the head moves by hand, asks for three patches of the\n"
        "chart in turn (the first and last patch of the first strip, the first patch of the\n"
        "last strip), reads where the head is when the instrument's button or Enter is\n"
        "pressed, and writes the chart's placement (offset, rotation and scale) for\n"
        "read-chart --placement. Points whose distances do not fit the layout (a wrong\n"
        "patch taught) are refused, naming the patches.\n"
        "  --layout FILE       the chart layout (q5t layout)\n"
        "  --out PLACEMENT     the placement file (default: the layout's name, .placement)\n"
        "  --from-simulator    on the simulated table: the patches where the simulated\n"
        "                      chart lies, without asking\n";
    return description;
}

TableCommands::Action TeachCommand::Prepare(const CommandLine& line) {
    line.ExpectPositionals(0, "q5t teach --layout FILE [--out PLACEMENT] [--from-simulator]");
    if (!line.Has("layout")) {
        throw HostError("q5t teach needs the chart's layout: --layout FILE", ExitUsage);
    }
    const std::string layoutPath = line.Value("layout", "");
    const std::filesystem::path layoutFile(layoutPath);
    const std::string out =
        line.Value("out", (layoutFile.parent_path() / layoutFile.stem()).string() + ".placement");
    const bool fromSimulator = line.Has("from-simulator");
    return [layoutPath, out, fromSimulator](CommandContext& context) {
        const ChartLayout layout = LayoutFile::Read(layoutPath);
        RefuseToOverwrite(out, "placement", layoutPath, "layout", "PLACEMENT with --out");
        context.session.SetUnit(Unit::Millimetre);
        const std::array<Point, 3> taught =
            fromSimulator ? TeachFromSimulator(context, layout) : TeachByHand(context, layout);
        const ChartPlacement placement = ChartPlacement::FromTaught(layout, taught);
        InterruptSignals::ThrowIfInterrupted();
        ReplaceFile(out, [&](const std::string& path) {
            PlacementFile::Write(path, placement, layout, layoutPath);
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
