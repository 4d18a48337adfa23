#include "TableCommands.h"

#include "CgatsFile.h"
#include "DemoTour.h"
#include "FlashCommands.h"
#include "HostError.h"
#include "LayoutCommand.h"
#include "Numbers.h"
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

// The table's usage counters, as the library names them.
const char* const CounterKeys[][2] = {{"Q5TMetricAbsHomeMovements", "absolute home movements"},
                                      {"Q5TMetricAbsMovements", "absolute movements"},
                                      {"Q5TMetricAbsDistance", "absolute distance"},
                                      {"Q5TMetricResets", "resets"},
                                      {"Q5TMetricRelHomeMovements", "home movements since reset"},
                                      {"Q5TMetricRelMovements", "movements since reset"},
                                      {"Q5TMetricRelDistance", "distance since reset"}};

const char* const UnitHelp = "  --unit mm|in|table  unit of the positions (default mm; a table "
                             "unit is 0.1 mm)\n";

const char* const CalibrateHelp =
    "  --calibrate         calibrate on the white tile first, in the same run\n";

std::string Pad(const std::string& label) {
    std::string text = label + ":";
    text.resize(std::max<std::size_t>(text.size() + 1, 29), ' ');
    return text;
}

int Decimals(Unit unit) {
    switch (unit) {
    case Unit::Inch:
        return 4;
    case Unit::TableUnit:
        return 1;
    case Unit::Millimetre:
        break;
    }
    return 2;
}

Unit ChosenUnit(const CommandLine& line) {
    return ParseUnit(line.Value("unit", "mm"));
}

std::string FormatPoint(const Point& point, Unit unit) {
    return FormatFixed(point.x, Decimals(unit)) + " " + FormatFixed(point.y, Decimals(unit)) + " " +
           UnitName(unit);
}

Point ParsePoint(const std::string& x, const std::string& y) {
    return Point{ParseDecimal(x, "X"), ParseDecimal(y, "Y")};
}

std::string ConnectionText(int code) {
    switch (code) {
    case Q5_ERROR_NONE:
        return "connected";
    case Q5_ERROR_NOT_CONNECTED:
        return "connected, no instrument in the head";
    default:
        return "not connected";
    }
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
    context.console.out << "wrote " << CountOf(patches.size(), "patch", "patches") << " to "
                        << files.cgats << " and " << files.png << "\n";
}

void Calibrate(CommandContext& context, Progress& progress) {
    progress.Show("calibrating on the white tile ...");
    context.session.Calibrate();
    progress.Done("calibrated");
}

Action PrepareInfo(const CommandLine& line) {
    line.ExpectPositionals(0, "q5t info");
    return [](CommandContext& context) {
        TableSession& session = context.session;
        std::ostream& out = context.console.out;
        // Each value is read before its line is printed: a failing read leaves no half line.
        const auto field = [&out](const std::string& label, const std::string& value) {
            out << Pad(label) << value << "\n";
        };
        field("library", context.library.Path());
        field("library version", session.GetOption("Q5TVersion"));
        const int connection = session.TableConnection();
        field("table", ConnectionText(connection));
        if (connection != Q5_ERROR_NONE) {
            // Without an instrument the table opens only for "Q5TUseableWithoutQ5".
            session.Fail("Q5_IsTableConnected", connection);
        }
        field("firmware", session.GetOption("Q5TFirmwareVersion"));
        field("table serial number", session.GetOption("Q5TSerialNumber"));
        field("instrument serial", session.GetOption("Q5TQ5SerialNumber"));
        for (const auto& counter : CounterKeys) {
            field(counter[1], session.GetOption(counter[0]));
        }
    };
}

Action PrepareHome(const CommandLine& line) {
    line.ExpectPositionals(0, "q5t home");
    const Unit unit = ChosenUnit(line);
    return [unit](CommandContext& context) {
        context.session.SetUnit(unit);
        context.session.Home();
        context.console.out << "position: " << FormatPoint(context.session.Position(), unit)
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
        context.console.out << "position: " << FormatPoint(context.session.Position(), unit)
                            << "\n";
    };
}

Action PreparePosition(const CommandLine& line) {
    line.ExpectPositionals(0, "q5t position [--unit mm|in|table]");
    const Unit unit = ChosenUnit(line);
    return [unit](CommandContext& context) {
        context.session.SetUnit(unit);
        context.console.out << FormatPoint(context.session.Position(), unit) << "\n";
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
        context.console.out << "foil: " << (now == "yes" ? "on" : "off") << "\n";
    };
}

Action PrepareCalibrate(const CommandLine& line) {
    line.ExpectPositionals(0, "q5t calibrate");
    return [](CommandContext& context) {
        Progress progress(context.console.err, context.console.terminal);
        Calibrate(context, progress);
        context.console.out << "calibration: done\n";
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
    if (!get && !set) {
        throw HostError("usage: q5t option get KEY | q5t option set KEY VALUE", ExitUsage);
    }
    const std::string key = args[1];
    if (get) {
        return [key](CommandContext& context) {
            context.console.out << context.session.GetOption(key) << "\n";
        };
    }
    const std::string value = args[2];
    return [key, value](CommandContext& context) { context.session.SetOption(key, value); };
}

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
        {{"info", "", "versions, table connection, firmware, serial numbers, counters",
          "Prints the library's version, whether the table and an instrument are connected,\n"
          "the firmware, the table's and the instrument's serial numbers and the table's\n"
          "usage counters.\n"},
         PrepareInfo},
        {{"home", "[--unit U]", "move the head home, over the white tile",
          "Moves the head to its home position over the white tile and prints where it is.\n"},
         PrepareHome},
        {{"move", "X Y [--unit U]", "move the head to X Y",
          std::string("Moves the head to X Y and prints the position reached. A target within\n"
                      "half a table unit of the origin homes the head.\n") +
              UnitHelp},
         PrepareMove},
        {{"position", "[--unit U]", "print the head's position",
          std::string("Prints the head's position as X Y UNIT.\n") + UnitHelp},
         PreparePosition},
        {{"foil", "on|off", "switch the electrostatic foil that holds the chart",
          "Switches the electrostatic foil on or off and prints its state.\n"},
         PrepareFoil},
        {{"calibrate", "", "calibrate the instrument on the white tile",
          "Calibrates the instrument in the head on the table's white tile, with the\n"
          "placement and dirt checks of the library.\n"},
         PrepareCalibrate},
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
        {{"option", "get KEY | set KEY VALUE", "read or set an option of the library",
          "Reads or sets an option: the table's keys (\"Q5T...\"), the library's, or the\n"
          "instrument's, which the library passes on.\n"},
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
