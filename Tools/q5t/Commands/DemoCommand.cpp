// SPDX-License-Identifier: MIT
#include "Commands/DemoCommand.h"

#include "DemoTour.h"
#include "Output/Numbers.h"

namespace Varneth::Tools::q5t {

DemoCommand::DemoCommand()
    : Command({"demo",
               "[--out DIR] [--real-time] [--tolerance DE]",
               "a tour of the simulated table",
               {{"On the simulated table only: opens the table, homes, calibrates, reads the "
                 "chart\n"
                 "that the simulator laid on the table, writes DIR/chart.cgats and DIR/chart.png\n"
                 "(default DIR: out) and compares every patch with the chart. Exits 0 only when\n"
                 "every patch matches within the tolerance (CIELAB dE, default 1).\n",
                 {{"out", 1, "DIR", "out", ""},
                  {"real-time", 0, "", "", "let simulated time pass for real, to watch the head"},
                  {"tolerance", 1, "DE", "1", ""}}}}}) {}

Command::Action DemoCommand::Prepare(const CommandLine& line) const {
    line.ExpectPositionals(0, "q5t demo [--out DIR] [--real-time] [--tolerance DE]");
    DemoTour::Settings settings;
    settings.folder = line.Value("out");
    // The global --sim-real-time means the same for the demo as its own --real-time.
    settings.realTime = line.Has("real-time") || line.Has("sim-real-time");
    settings.tolerance = ParseDecimal(line.Value("tolerance"), "the tolerance");
    return [settings](CommandContext& context) {
        DemoTour(context.library, context.session, context.console, settings).Run();
    };
}

} // namespace Varneth::Tools::q5t
