// SPDX-License-Identifier: MIT
#include "Commands/CommandTable.h"

#include "CommandLine.h"
#include "Commands/CalibrateCommand.h"
#include "Commands/DevicesCommand.h"
#include "Commands/FlashCommand.h"
#include "Commands/FoilCommand.h"
#include "Commands/GlobalOptions.h"
#include "Commands/HomeCommand.h"
#include "Commands/InfoCommand.h"
#include "Commands/MeasureCommand.h"
#include "Commands/MoveCommand.h"
#include "Commands/OptionCommand.h"
#include "Commands/PositionCommand.h"
#include "Commands/ScanCommand.h"
#include "Commands/SyncWhiteCommand.h"
#include "Commands/WhiteCommand.h"
#include "DemoTour.h"
#include "LayoutCommand.h"
#include "Numbers.h"
#include "ReadChartCommand.h"
#include "TeachCommand.h"

namespace Varneth::Tools::q5t {

namespace {

// The chart commands as they are described today, with the options they read.
class ChartCommand : public Command {
public:
    using Prepared = TableCommands::Action (*)(const CommandLine&);
    using PreparedOffline = TableCommands::OfflineAction (*)(const CommandLine&);

    ChartCommand(const TableCommands::Description& description, std::vector<OptionSpec> options,
                 Prepared prepare, PreparedOffline offline = nullptr)
        : Command({description.name,
                   description.usage,
                   description.summary,
                   {{description.details, std::move(options)}},
                   description.choosesTable,
                   description.usesTable}),
          prepare_(prepare), offline_(offline) {}
    Action Prepare(const CommandLine& line) const override { return prepare_(line); }
    OfflineAction PrepareOffline(const CommandLine& line) const override { return offline_(line); }

private:
    Prepared prepare_;
    PreparedOffline offline_;
};

OptionSpec Valued(const std::string& name) {
    return {name, 1, "V", "", ""};
}
OptionSpec Flag(const std::string& name) {
    return {name, 0, "", "", ""};
}

TableCommands::Action PrepareDemo(const CommandLine& line) {
    line.ExpectPositionals(0, "q5t demo [--out DIR] [--real-time] [--tolerance DE]");
    DemoTour::Settings settings;
    settings.folder = line.Value("out", "out");
    settings.realTime = line.Has("real-time");
    if (line.Has("tolerance")) {
        settings.tolerance = ParseDecimal(line.Value("tolerance", ""), "the tolerance");
    }
    return [settings](CommandContext& context) {
        DemoTour(context.library, context.session, context.console, settings).Run();
    };
}

TableCommands::Description DemoDescription() {
    return {"demo", "[--out DIR] [--real-time] [--tolerance DE]", "a tour of the simulated table",
            "On the simulated table only: opens the table, homes, calibrates, reads the chart\n"
            "that the simulator laid on the table, writes DIR/chart.cgats and DIR/chart.png\n"
            "(default DIR: out) and compares every patch with the chart. Exits 0 only when\n"
            "every patch matches within the tolerance (CIELAB dE, default 1).\n"
            "  --real-time         let simulated time pass for real, to watch the head\n"};
}

} // namespace

const std::vector<const Command*>& CommandTable::All() {
    static const InfoCommand info;
    static const DevicesCommand devices;
    static const HomeCommand home;
    static const MoveCommand move;
    static const PositionCommand position;
    static const FoilCommand foil;
    static const CalibrateCommand calibrate;
    static const MeasureCommand measure;
    static const ScanCommand scan;
    static const ChartCommand layout(LayoutCommand::Describe(),
                                     {Valued("out"), Valued("paper"), Valued("patch"),
                                      Valued("min-de"), Valued("dpi"), Valued("depth")},
                                     nullptr, LayoutCommand::Prepare);
    static const ChartCommand teach(TeachCommand::Describe(),
                                    {Valued("layout"), Valued("out"), Flag("from-simulator")},
                                    TeachCommand::Prepare);
    static const ChartCommand readChart(ReadChartCommand::Describe(),
                                        {Valued("layout"),
                                         Valued("placement"),
                                         {"corners", 3, "", "", ""},
                                         Valued("out"),
                                         Flag("no-calibrate"),
                                         Valued("retries"),
                                         Valued("reference"),
                                         Valued("check-de"),
                                         Flag("strict"),
                                         Flag("resume"),
                                         Flag("force"),
                                         Flag("calibrate"),
                                         Valued("unit"),
                                         Valued("cgats"),
                                         Valued("png")},
                                        ReadChartCommand::Prepare);
    static const OptionCommand option;
    static const SyncWhiteCommand syncWhite;
    static const WhiteCommand white;
    static const FlashCommand flash;
    static const ChartCommand demo(
        DemoDescription(), {Valued("out"), Flag("real-time"), Valued("tolerance")}, PrepareDemo);
    static const std::vector<const Command*> all = {
        &info,   &devices, &home,      &move,   &position,  &foil,  &calibrate, &measure, &scan,
        &layout, &teach,   &readChart, &option, &syncWhite, &white, &flash,     &demo};
    return all;
}

const Command* CommandTable::Find(const std::string& name) {
    for (const Command* command : All()) {
        if (command->Name() == name) {
            return command;
        }
    }
    return nullptr;
}

const OptionSpec* CommandTable::AnyOption(const std::string& name) {
    if (const OptionSpec* global = GlobalOptions::Find(name)) {
        return global;
    }
    for (const Command* command : All()) {
        if (const OptionSpec* option = command->FindOption(name)) {
            return option;
        }
    }
    return nullptr;
}

} // namespace Varneth::Tools::q5t
