// SPDX-License-Identifier: MIT
#include "TableCommands.h"

#include "Charts/Files/CgatsFile.h"
#include "DemoTour.h"
#include "DevicesCommand.h"
#include "FlashCommands.h"
#include "HostError.h"
#include "InfoCommand.h"
#include "Json.h"
#include "LayoutCommand.h"
#include "MeasureCommand.h"
#include "Numbers.h"
#include "OptionListing.h"
#include "Progress.h"
#include "ReadChartCommand.h"
#include "ResultFiles.h"
#include "TeachCommand.h"
#include "WhiteBaseCommands.h"

#include <fstream>
#include <sstream>

namespace Varneth::Tools::q5t {

namespace {

using Action = TableCommands::Action;

const char* const UnitHelp = "  --unit mm|in|table  unit of the positions (default mm; a table "
                             "unit is 0.1 mm)\n";

const char* const CalibrateHelp =
    "  --calibrate         calibrate on the white tile first, in the same run\n";

Unit ChosenUnit(const CommandLine& line) {
    return ParseUnit(line.Value("unit", "mm"));
}

Point ParsePoint(const std::string& x, const std::string& y) {
    return Point{ParseDecimal(x, "X"), ParseDecimal(y, "Y")};
}

ResultFiles ChosenFiles(const CommandLine& line, const std::string& stem) {
    return ResultFiles{line.Value("cgats", "out/" + stem + ".cgats"),
                       line.Value("png", "out/" + stem + ".png")};
}

void WriteResults(CommandContext& context, const ResultFiles& files, const std::string& what,
                  const std::vector<MeasuredPatch>& patches) {
    CgatsHeader header;
    header.descriptor = what;
    header.instrumentation = context.session.Instrumentation();
    files.Write(header, patches);
    context.console.Note() << "wrote " << CountOf(patches.size(), "patch", "patches") << " to "
                           << files.cgats << " and " << files.png << "\n";
}

void Calibrate(CommandContext& context, Progress& progress) {
    progress.Show("calibrating on the white tile ...");
    context.session.Calibrate();
    progress.Done("calibrated");
}

Action PrepareHome(const CommandLine& line) {
    line.ExpectPositionals(0, "q5t home");
    const Unit unit = ChosenUnit(line);
    return [unit](CommandContext& context) {
        context.session.SetUnit(unit);
        context.session.Home();
        context.console.Note() << "position: " << FormatPoint(context.session.Position(), unit)
                               << "\n";
    };
}

Action PrepareMove(const CommandLine& line) {
    line.ExpectPositionals(2, "q5t move X Y [--unit mm|in|table]");
    const Point target = ParsePoint(line.Positionals()[0], line.Positionals()[1]);
    const Unit unit = ChosenUnit(line);
    return [target, unit](CommandContext& context) {
        context.session.SetUnit(unit);
        context.session.Move(target);
        context.console.Note() << "position: " << FormatPoint(context.session.Position(), unit)
                               << "\n";
    };
}

Action PreparePosition(const CommandLine& line) {
    line.ExpectPositionals(0, "q5t position [--unit mm|in|table] [--json]");
    const Unit unit = ChosenUnit(line);
    const bool json = line.WantsJson();
    return [unit, json](CommandContext& context) {
        context.session.SetUnit(unit);
        const Point position = context.session.Position();
        if (json) {
            context.console.out << PointJson(position, unit).Text() << "\n";
        } else {
            context.console.out << FormatPoint(position, unit) << "\n";
        }
    };
}

Action PrepareFoil(const CommandLine& line) {
    line.ExpectPositionals(1, "q5t foil on|off");
    const std::string state = line.Positionals()[0];
    if (state != "on" && state != "off") {
        throw HostError("usage: q5t foil on|off (not '" + state + "')", ExitUsage);
    }
    return [state](CommandContext& context) {
        context.session.SetOption("Q5TEnableElectrostaticFoil", state == "on" ? "yes" : "no");
        const std::string now = context.session.GetOption("Q5TEnableElectrostaticFoil");
        context.console.Note() << "foil: " << (now == "yes" ? "on" : "off") << "\n";
    };
}

Action PrepareCalibrate(const CommandLine& line) {
    line.ExpectPositionals(0, "q5t calibrate");
    return [](CommandContext& context) {
        Progress progress(context.console.err, context.console.terminal);
        Calibrate(context, progress);
        context.console.Note() << "calibration: done\n";
    };
}

Action PrepareScan(const CommandLine& line) {
    line.ExpectPositionals(
        4, "q5t scan X1 Y1 X2 Y2 [--calibrate] [--unit U] [--cgats FILE] [--png FILE]");
    const auto& args = line.Positionals();
    const Point start = ParsePoint(args[0], args[1]);
    const Point end = ParsePoint(args[2], args[3]);
    const Unit unit = ChosenUnit(line);
    const ResultFiles files = ChosenFiles(line, "scan");
    const bool calibrate = line.Has("calibrate");
    return [start, end, unit, files, calibrate](CommandContext& context) {
        // A result folder that cannot take the files is found before the table moves.
        files.CheckWritable();
        context.session.SetUnit(unit);
        Progress progress(context.console.err, context.console.terminal);
        if (calibrate) {
            Calibrate(context, progress);
        }
        progress.Show("scanning from " + FormatPoint(start, unit) + " to " +
                      FormatPoint(end, unit) + " ...");
        const std::vector<MeasuredPatch> patches = context.session.ScanRow(start, end, 0);
        progress.Done("scanned " + CountOf(patches.size(), "patch", "patches"));
        WriteResults(context, files, "q5t scan", patches);
    };
}

Action PrepareOption(const CommandLine& line) {
    const auto& args = line.Positionals();
    const bool get = !args.empty() && args[0] == "get" && args.size() == 2;
    const bool set = !args.empty() && args[0] == "set" && args.size() == 3;
    const bool list = !args.empty() && args[0] == "list" && args.size() == 1;
    if (!get && !set && !list) {
        throw HostError("usage: q5t option get KEY | q5t option set KEY VALUE | q5t option list",
                        ExitUsage);
    }
    if (list) {
        return OptionListing::Prepare(line);
    }
    const std::string key = args[1];
    if (get) {
        const bool json = line.WantsJson();
        return [key, json](CommandContext& context) {
            const std::string value = context.session.GetOption(key);
            if (json) {
                Json object = Json::Object();
                object.Set("key", Json::String(key)).Set("value", Json::String(value));
                context.console.out << object.Text() << "\n";
            } else {
                context.console.out << value << "\n";
            }
        };
    }
    const std::string value = args[2];
    return [key, value](CommandContext& context) { context.session.SetOption(key, value); };
}

#include "DevicesCommand.h"
#include "FlashCommands.h"
Action PrepareDemo(const CommandLine& line) {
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

struct Entry {
    TableCommands::Description description;
    Action (*prepare)(const CommandLine&);
    TableCommands::OfflineAction (*prepareOffline)(const CommandLine&) = nullptr;
};

const std::vector<Entry>& Entries() {
    static const std::vector<Entry> entries = {
        {InfoCommand::Describe(), InfoCommand::Prepare},
        {DevicesCommand::Describe(), DevicesCommand::Prepare},
        {{"home", "[--unit U]", "move the head home, over the white tile",
          "Moves the head to its home position over the white tile and prints where it is.\n"},
         PrepareHome},
        {{"move", "X Y [--unit U]", "move the head to X Y",
          std::string("Moves the head to X Y and prints the position reached. A target within\n"
                      "half a table unit of the origin homes the head.\n") +
              UnitHelp},
         PrepareMove},
        {{"position", "[--unit U] [--json]", "print the head's position",
          std::string("Prints the head's position as X Y UNIT; with --json as an object with\n"
                      "x, y and unit.\n") +
              UnitHelp},
         PreparePosition},
        {{"foil", "on|off", "switch the electrostatic foil that holds the chart",
          "Switches the electrostatic foil on or off and prints its state.\n"},
         PrepareFoil},
        {{"calibrate", "", "calibrate the instrument on the white tile",
          "Calibrates the instrument in the head on the table's white tile, with the\n"
          "placement and dirt checks of the library.\n"},
         PrepareCalibrate},
        {MeasureCommand::Describe(), MeasureCommand::Prepare},
        {{"scan", "X1 Y1 X2 Y2 [--calibrate] [--unit U] [--cgats FILE] [--png FILE]",
          "scan one row from X1 Y1 to X2 Y2",
          std::string("Scans one row of patches from X1 Y1 to X2 Y2 and writes every patch the\n"
                      "instrument recognised to a CGATS.17 file and a PNG picture.\n") +
              CalibrateHelp + UnitHelp +
              "  --cgats FILE        measurement file (default out/scan.cgats)\n"
              "  --png FILE          picture of the patches (default out/scan.png)\n"},
         PrepareScan},
        {LayoutCommand::Describe(), nullptr, LayoutCommand::Prepare},
        {TeachCommand::Describe(), TeachCommand::Prepare},
        {ReadChartCommand::Describe(), ReadChartCommand::Prepare},
        {{"option", "get KEY | set KEY VALUE | list", "read, set or list the library's options",
          "Reads or sets an option: the table's keys (\"Q5T...\"), the library's, or the\n"
          "instrument's, which the library passes on. With --json, get prints an object\n"
          "with key and value. list prints every key the library knows with its owner,\n"
          "whether it can be read (get) or set, the form of its value and what it is; it\n"
          "needs no table. A setting lasts while q5t runs: the table forgets it when q5t\n"
          "ends (--option KEY=VALUE sets one before any command).\n"},
         PrepareOption},
        {WhiteBaseCommands::SyncDescription(), WhiteBaseCommands::PrepareSync},
        {WhiteBaseCommands::WhiteDescription(), WhiteBaseCommands::PrepareWhite},
        {FlashCommands::Description(), FlashCommands::Prepare},
        {{"demo", "[--out DIR] [--real-time] [--tolerance DE]", "a tour of the simulated table",
          "On the simulated table only: opens the table, homes, calibrates, reads the chart\n"
          "that the simulator laid on the table, writes DIR/chart.cgats and DIR/chart.png\n"
          "(default DIR: out) and compares every patch with the chart. Exits 0 only when\n"
          "every patch matches within the tolerance (CIELAB dE, default 1).\n"
          "  --real-time         let simulated time pass for real, to watch the head\n"},
         PrepareDemo},
    };
    return entries;
}

} // namespace

const std::vector<TableCommands::Description>& TableCommands::Descriptions() {
    static const std::vector<Description> descriptions = [] {
        std::vector<Description> all;
        for (const Entry& entry : Entries()) {
            all.push_back(entry.description);
        }
        return all;
    }();
    return descriptions;
}

const TableCommands::Description* TableCommands::Find(const std::string& name) {
    for (const Description& description : Descriptions()) {
        if (description.name == name) {
            return &description;
        }
    }
    return nullptr;
}

TableCommands::Action TableCommands::Prepare(const CommandLine& line) {
    for (const Entry& entry : Entries()) {
        if (entry.description.name == line.Command() && entry.prepare != nullptr) {
            return entry.prepare(line);
        }
    }
    throw HostError("unknown command '" + line.Command() + "' (see q5t --help)", ExitUsage);
}

TableCommands::OfflineAction TableCommands::PrepareOffline(const CommandLine& line) {
    for (const Entry& entry : Entries()) {
        if (entry.description.name == line.Command() && entry.prepareOffline != nullptr) {
            return entry.prepareOffline(line);
        }
    }
    throw HostError("unknown command '" + line.Command() + "' (see q5t --help)", ExitUsage);
}

} // namespace Varneth::Tools::q5t
