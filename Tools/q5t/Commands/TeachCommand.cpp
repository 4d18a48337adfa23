// SPDX-License-Identifier: MIT
#include "Commands/TeachCommand.h"

#include "Charts/Files/LayoutFile.h"
#include "Commands/HandTeaching.h"
#include "Failures/ChartFailure.h"
#include "Failures/HostError.h"

namespace Varneth::Tools::q5t {

TeachCommand::TeachCommand()
    : Command(
          {"teach",
           "--layout FILE [--sheet K] [--out PLACEMENT] [--from-simulator]",
           "find where the chart lies on the table from three patches",
           {{"Releases the hold so that the head moves by hand, asks for three patches of the\n"
             "chart in turn (the first and last patch of the first strip, the first patch of "
             "the\n"
             "last strip), reads where the head is when the instrument's button or Enter is\n"
             "pressed, and writes the chart's placement (offset, rotation and scale) for\n"
             "read-chart --placement. Points whose distances do not fit the layout (a wrong\n"
             "patch taught) or that lie mirrored are refused, naming the patches; so is a\n"
             "sheet whose code strip is not this layout's or not where the points put it.\n"
             "A chart laid over several sheets is taught one sheet at a time (--sheet).\n",
             {{"layout", 1, "FILE", "", "the chart layout (q5t layout)"},
              {"sheet", 1, "K", "", "the sheet of a chart of several lying on the table (from 1)"},
              {"out", 1, "PLACEMENT", "",
               "the placement file (default: the layout's name, .placement;\n"
               "-K.placement for sheet K of several)"},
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
    const std::string given = line.Value("out", "");
    const std::string sheetText = line.Value("sheet", "");
    const bool fromSimulator = line.Has("from-simulator");
    return [layoutPath, given, sheetText, fromSimulator](CommandContext& context) {
        const Charts::ChartSheets chart =
            WithChartFailures([&] { return Charts::LayoutFile::ReadSheets(layoutPath); });
        const Charts::ChartLayout& layout =
            chart.Sheet(HandTeaching::ChooseSheet(chart, sheetText, "teach"));
        const std::string out =
            given.empty() ? HandTeaching::PlacementPath(layoutPath, layout) : given;
        RefuseToOverwrite(out, "placement", layoutPath, "layout", "PLACEMENT with --out");
        context.session.SetUnit(Unit::Millimetre);
        const std::array<Point, 3> taught = fromSimulator
                                                ? HandTeaching::FromSimulator(context, layout)
                                                : HandTeaching::ByHand(context, layout);
        HandTeaching::Place(context, layout, taught, layoutPath, out);
    };
}

} // namespace Varneth::Tools::q5t
