// SPDX-License-Identifier: MIT
#include "Commands/ReadChartCommand.h"

#include "Commands/HandTeaching.h"
#include "Commands/SharedOptions.h"

#include "Charts/Files/LayoutFile.h"
#include "Charts/Files/MeasurementSheet.h"
#include "Charts/Files/PlacementFile.h"
#include "Charts/Reading/ChartReader.h"
#include "Charts/Reading/LayoutChartReader.h"
#include "Charts/Reading/WhiteTileCalibration.h"
#include "Failures/ChartFailure.h"
#include "Failures/HostError.h"
#include "Files/ResultFiles.h"
#include "Output/ChartProgress.h"
#include "Output/Numbers.h"
#include "Output/ReadClock.h"

#include <algorithm>
#include <filesystem>

namespace Varneth::Tools::q5t {

using Charts::ChartLayout;
using Charts::ChartPlacement;
using Charts::LayoutChartReader;
using Charts::StripCheck;

namespace {

// What read-chart --layout reads and writes, and how.
struct LayoutRead {
    std::string layoutPath;
    std::vector<std::string> placementPaths;     ///< one for each sheet read, or
    std::optional<std::array<Point, 3>> corners; ///< the teaching patches on the table
    std::string sheets;                          ///< --sheet: "2", "1,2"; empty: none given
    std::string reference;                       ///< expected colours instead of the layout's
    /// Mean dE00 of a strip from its expected colours above which it is suspect.
    double checkLimit = StripCheck::DefaultLimit;
    LayoutChartReader::Settings reader;
};

// Reads sheet `layout` of `chart` (the chart itself when it has one sheet), lying on the
// table as `placement` says, into the measurement file.
// `calibratedAt`: when a sheet read before in this run calibrated the instrument, which this
// read then takes instead of calibrating again (empty: it calibrates as asked); set to this
// read's calibration.
void ReadSheet(CommandContext& context, const LayoutRead& read, const Charts::ChartSheets& chart,
               const ChartLayout& layout, const ChartPlacement& placement,
               std::string& calibratedAt) {
    const std::string& out = read.reader.out;
    const StripCheck check = WithChartFailures([&] {
        return StripCheck(read.reference.empty() ? StripCheck::FromLayout(layout)
                                                 : StripCheck::FromReference(read.reference),
                          read.checkLimit);
    });
    const bool several = chart.Count() > 1;
    const std::string sheet = " of sheet " + std::to_string(layout.SheetNumber()) + " of " +
                              std::to_string(layout.SheetCount());
    LayoutChartReader::Settings settings = read.reader;
    settings.chart = several ? &chart : nullptr;
    if (settings.calibrate && !calibratedAt.empty()) {
        settings.calibrate = false;
        settings.calibratedAt = calibratedAt;
    }
    std::ostream& err = context.console.err;
    Progress progress(err, context.console.terminal);
    const ReadClock clock = ReadClock::For(context.library);
    ChartProgress listener(progress, err, clock);
    LayoutChartReader::Result result;
    try {
        result = WithChartFailures([&] {
            return LayoutChartReader(context.session, layout, placement, check, settings, listener)
                .Run();
        });
    } catch (const HostError&) {
        progress.Clear();
        const std::vector<bool> done = listener.Kept().value_or(std::vector<bool>());
        const std::size_t kept =
            static_cast<std::size_t>(std::count(done.begin(), done.end(), true));
        if (kept > 0) {
            err << "q5t: " << out << " holds strips " << ChartLayout::StripNames(done) << " ("
                << kept << " of " << layout.Strips() << ")" << (several ? sheet : "")
                << ": the same read-chart with --resume reads the rest\n";
        }
        throw;
    }
    calibratedAt = result.calibrationTime.empty() ? calibratedAt : result.calibrationTime;
    if (result.nothingRead) {
        context.console.Note() << "'" << out << "' already holds "
                               << (several ? sheet.substr(4) : "the whole chart") << " ("
                               << CountOf(result.patches, "patch", "patches")
                               << "): nothing was read\n";
        return;
    }
    std::string how = result.resumed ? " (resumed)" : "";
    if (read.reader.mode == LayoutChartReader::Mode::Strips) {
        std::vector<bool> chosen(static_cast<std::size_t>(layout.Strips()), false);
        for (int strip : read.reader.strips) {
            chosen[static_cast<std::size_t>(strip)] = true;
        }
        how = " (" + ChartLayout::StripNames(chosen) + " read again)";
    }
    context.console.Note() << "read " << CountOf(result.patches, "patch", "patches") << " in "
                           << CountOf(static_cast<std::size_t>(result.strips), "strip", "strips")
                           << (several ? sheet : "") << how << ": wrote " << out << "\n";
    context.console.Note() << "read in " << Duration(listener.Elapsed())
                           << (clock.Simulated() ? " (simulated time)" : "") << "\n";
}

// The sheets of --sheet ("2", "1,2"), each once; none when it was not given and the chart
// has several.
std::vector<int> ChosenSheets(const Charts::ChartSheets& chart, const std::string& text) {
    std::vector<int> sheets;
    if (text.empty()) {
        if (chart.Count() == 1) {
            sheets.push_back(1);
        }
        return sheets;
    }
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find(',', at), text.size());
        const int number = HandTeaching::ChooseSheet(chart, text.substr(at, end - at), "read");
        if (std::find(sheets.begin(), sheets.end(), number) != sheets.end()) {
            throw HostError("--sheet names sheet " + std::to_string(number) + " twice", ExitUsage);
        }
        sheets.push_back(number);
        at = end + 1;
    }
    return sheets;
}

// A chart of several sheets without --sheet: the user is led through the sheets the file
// does not hold whole, laying and teaching each in turn, and each is read.
void ReadSheetBySheet(CommandContext& context, LayoutRead read, const Charts::ChartSheets& chart) {
    const std::string& out = read.reader.out;
    // Each sheet is resumed: what the file holds of it is kept (--force: read over).
    read.reader.mode =
        read.reader.force ? LayoutChartReader::Mode::Whole : LayoutChartReader::Mode::Resume;
    for (const ChartLayout& sheet : chart.Sheets()) {
        const std::string name =
            "sheet " + std::to_string(sheet.SheetNumber()) + " of " + std::to_string(chart.Count());
        std::error_code error;
        if (!read.reader.force && std::filesystem::exists(out, error)) {
            Charts::MeasurementSheet file(sheet, &chart);
            Charts::MeasurementConditions conditions;
            const Charts::ChartMeasurements held =
                WithChartFailures([&] { return file.Read(out, conditions); });
            const std::vector<bool> complete = Charts::MeasurementFile::CompleteStrips(sheet, held);
            if (std::count(complete.begin(), complete.end(), true) == sheet.Strips()) {
                context.console.Note() << out << " holds " << name << " already\n";
                continue;
            }
        }
        context.console.out << "Lay " << name << " on the table, then teach it.\n";
        context.session.SetUnit(Unit::Millimetre);
        const std::array<Point, 3> taught = HandTeaching::ByHand(context, sheet);
        const ChartPlacement placement =
            HandTeaching::Place(context, sheet, taught, read.layoutPath,
                                HandTeaching::PlacementPath(read.layoutPath, sheet));
        // Each sheet laid by hand is read after a calibration of its own.
        std::string calibratedAt;
        ReadSheet(context, read, chart, sheet, placement, calibratedAt);
    }
    context.console.Note() << out << " holds every sheet of the chart\n";
}

void ReadLayout(CommandContext& context, const LayoutRead& read) {
    const std::string& out = read.reader.out;
    const Charts::ChartSheets chart =
        WithChartFailures([&] { return Charts::LayoutFile::ReadSheets(read.layoutPath); });
    const std::vector<int> sheets = ChosenSheets(chart, read.sheets);
    std::vector<std::pair<std::string, const char*>> inputs = {{read.layoutPath, "layout"},
                                                               {read.reference, "reference"}};
    for (const std::string& path : read.placementPaths) {
        inputs.emplace_back(path, "placement");
    }
    for (const auto& [input, what] : inputs) {
        RefuseToOverwrite(out, "measurement file", input, what, "FILE with --out");
    }
    if (sheets.size() != 1 && read.reader.mode == LayoutChartReader::Mode::Strips) {
        throw HostError("--strips reads strips of one sheet: choose it with --sheet K", ExitUsage);
    }
    const bool placed = read.corners || !read.placementPaths.empty();
    if (sheets.empty()) {
        if (placed) {
            throw HostError("the layout is a chart of " + std::to_string(chart.Count()) +
                                " sheets: read one with --sheet K and its placement, two side "
                                "by side with --sheet 1,2 and a --placement for each, or leave "
                                "out --placement to be led through the sheets",
                            ExitUsage);
        }
        ReadSheetBySheet(context, read, chart);
        return;
    }
    if (!placed) {
        throw HostError("read-chart --layout needs where the chart lies: --placement FILE (q5t "
                        "teach) or --corners X1,Y1 X2,Y2 X3,Y3",
                        ExitUsage);
    }
    const std::size_t where = read.corners ? 1 : read.placementPaths.size();
    if (where != sheets.size()) {
        throw HostError("read-chart reads " + CountOf(sheets.size(), "sheet", "sheets") +
                            " here and is given where " +
                            CountOf(where, "sheet lies", "sheets lie") +
                            ": --placement P1,P2 gives one for each sheet of --sheet, in its "
                            "order",
                        ExitUsage);
    }
    // Every placement before the table moves.
    std::vector<ChartPlacement> placements;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const ChartLayout& layout = chart.Sheet(sheets[i]);
        placements.push_back(WithChartFailures([&] {
            return read.corners ? ChartPlacement::FromTaught(layout, *read.corners)
                                : Charts::PlacementFile::Read(read.placementPaths[i], layout);
        }));
    }
    // The sheets lying side by side are read after one calibration.
    std::string calibratedAt;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        ReadSheet(context, read, chart, chart.Sheet(sheets[i]), placements[i], calibratedAt);
    }
}

// The strips of --strips: names and runs of names, "B,F" or "B-D, F", each strip once, in
// the chart's order.
std::vector<int> ParseStrips(const std::string& text) {
    const auto strip = [&text](std::string name) {
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        int number = 0, index = 0;
        if (!ChartLayout::ParseLocation(name + "1", number, index)) {
            throw HostError("--strips names strips by their letters, as in B,F or B-D, not '" +
                                text + "'",
                            ExitUsage);
        }
        return number;
    };
    std::vector<int> strips;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find(',', at), text.size());
        const std::string run = text.substr(at, end - at);
        const std::size_t dash = run.find('-');
        const int first = strip(run.substr(0, dash));
        const int last = dash == std::string::npos ? first : strip(run.substr(dash + 1));
        if (last < first) {
            throw HostError("--strips runs from the first strip to a later one, not '" + run + "'",
                            ExitUsage);
        }
        for (int number = first; number <= last; ++number) {
            strips.push_back(number);
        }
        at = end + 1;
    }
    std::sort(strips.begin(), strips.end());
    strips.erase(std::unique(strips.begin(), strips.end()), strips.end());
    return strips;
}

Point ParseCorner(const std::string& text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) {
        throw HostError("a corner is X,Y in mm, not '" + text + "'", ExitUsage);
    }
    return Point{ParseDecimal(text.substr(0, comma), "a corner's X"),
                 ParseDecimal(text.substr(comma + 1), "a corner's Y")};
}

Command::Action PrepareLayoutForm(const CommandLine& line) {
    if (!line.Positionals().empty()) {
        throw HostError("read-chart takes --layout or rows of five numbers, not both", ExitUsage);
    }
    LayoutRead settings;
    settings.layoutPath = line.Value("layout", "");
    const std::filesystem::path layout(settings.layoutPath);
    settings.reader.out =
        line.Value("out", (layout.parent_path() / layout.stem()).string() + ".ti3");
    settings.reader.layout = layout.filename().string();
    if (line.Has("placement") && line.Has("corners")) {
        throw HostError("read-chart takes where the chart lies once: --placement FILE or "
                        "--corners X1,Y1 X2,Y2 X3,Y3, not both",
                        ExitUsage);
    }
    if (!line.Has("placement") && !line.Has("corners") && !line.Has("sheet")) {
        // A chart of several sheets leads the user through them; one sheet needs its place.
        int sheets = 1;
        try {
            sheets = Charts::LayoutFile::ReadSheets(settings.layoutPath).Count();
        } catch (const Charts::ChartError&) {
        }
        if (sheets == 1) {
            throw HostError("read-chart --layout needs where the chart lies: --placement FILE "
                            "(q5t teach) or --corners X1,Y1 X2,Y2 X3,Y3",
                            ExitUsage);
        }
    }
    settings.sheets = line.Value("sheet", "");
    if (line.Has("placement")) {
        // With several sheets, a placement for each, in their order.
        const std::string placements = line.Value("placement", "");
        if (settings.sheets.find(',') == std::string::npos) {
            settings.placementPaths.push_back(placements);
        } else {
            for (std::size_t at = 0; at <= placements.size();) {
                const std::size_t end = std::min(placements.find(',', at), placements.size());
                settings.placementPaths.push_back(placements.substr(at, end - at));
                at = end + 1;
            }
        }
    }
    if (line.Has("corners")) {
        const std::vector<std::string> corners = line.Values("corners");
        settings.corners = std::array<Point, 3>{ParseCorner(corners[0]), ParseCorner(corners[1]),
                                                ParseCorner(corners[2])};
    }
    settings.reader.calibrate = !line.Has("no-calibrate");
    settings.reader.retries = ParseCount(line.Value("retries"), "--retries", 0);
    settings.reference = line.Value("reference", "");
    settings.reader.strict = line.Has("strict");
    if (line.Has("check-de")) {
        settings.checkLimit = ParseDecimal(line.Value("check-de", ""), "--check-de");
        if (settings.checkLimit < 0.0) {
            throw HostError("--check-de is a dE00 of at least 0, not '" +
                                line.Value("check-de", "") + "'",
                            ExitUsage);
        }
    }
    settings.reader.mode =
        line.Has("resume") ? LayoutChartReader::Mode::Resume : LayoutChartReader::Mode::Whole;
    if (line.Has("strips")) {
        if (line.Has("resume")) {
            throw HostError("read-chart reads the strips the file lacks (--resume) or chosen "
                            "strips again (--strips), not both",
                            ExitUsage);
        }
        settings.reader.mode = LayoutChartReader::Mode::Strips;
        settings.reader.strips = ParseStrips(line.Value("strips", ""));
    }
    settings.reader.force = line.Has("force");
    for (const char* option : {"calibrate", "unit", "cgats", "png"}) {
        if (line.Has(option)) {
            throw HostError(std::string("--") + option +
                                " is for rows of five numbers; with --layout see q5t "
                                "read-chart --help",
                            ExitUsage);
        }
    }
    return [settings](CommandContext& context) { ReadLayout(context, settings); };
}

Command::Action PrepareRowsForm(const CommandLine& line) {
    const auto& args = line.Positionals();
    if (args.empty() || args.size() % 5 != 0) {
        throw HostError("usage: q5t read-chart --layout FILE ..., or q5t read-chart X1 Y1 X2 Y2 "
                        "N [X1 Y1 X2 Y2 N ...] (five numbers per row)",
                        ExitUsage);
    }
    std::vector<Charts::ChartRow> rows;
    for (std::size_t i = 0; i < args.size(); i += 5) {
        Charts::ChartRow row;
        row.first = SharedOptions::ParsePoint(args[i], args[i + 1]);
        row.last = SharedOptions::ParsePoint(args[i + 2], args[i + 3]);
        row.patches = ParseCount(args[i + 4], "the number of patches of a row", 1);
        rows.push_back(row);
    }
    const Unit unit = SharedOptions::ChosenUnit(line);
    const ResultFiles files = SharedOptions::ChosenFiles(line);
    const bool calibrate = line.Has("calibrate");
    return [rows, unit, files, calibrate](CommandContext& context) {
        files.CheckWritable();
        TableSession& session = context.session;
        session.SetUnit(unit);
        Progress progress(context.console.err, context.console.terminal);
        ChartProgress listener(progress, context.console.err);
        if (calibrate) {
            Charts::WhiteTileCalibration(session).Run(listener);
        }
        CgatsHeader header;
        header.descriptor = "q5t read-chart";
        header.instrumentation = session.Instrumentation();
        // After every row the files hold every row read so far.
        const std::vector<MeasuredPatch> patches = WithChartFailures([&] {
            return Charts::ChartReader(session, listener).Read(rows, [&](const auto& so) {
                files.Write(header, so);
            });
        });
        context.console.Note() << "wrote " << CountOf(patches.size(), "patch", "patches") << " to "
                               << files.cgats << " and " << files.png << "\n";
    };
}

} // namespace

ReadChartCommand::ReadChartCommand()
    : Command(
          {"read-chart",
           "--layout FILE [--sheet K] (--placement FILE | --corners X1,Y1 X2,Y2 X3,Y3) "
           "[options] | X1 Y1 X2 Y2 N [...]",
           "read a chart into a measurement file",
           {{"With --layout: reads a chart laid out by q5t layout, strip by strip along where "
             "it\n"
             "lies on the table, into a measurement file that profilers take (CTI3: device\n"
             "values, XYZ and CIELAB under D50, spectra in per cent, in the target's order).\n"
             "Calibrates on the white tile first, twice again after a failed dirt check, and\n"
             "scans the sheet's code strip: a sheet that is another sheet or another layout's,\n"
             "or lies elsewhere than it was taught, is refused before anything is read. After\n"
             "every strip the file holds every strip read so far; a strip with another number\n"
             "of patches than the layout's, or that fits its expected colours one patch on or\n"
             "back, is read again and never kept, and where the layout or --reference has\n"
             "expected colours each strip is compared with them. Ctrl-C (or SIGTERM) ends\n"
             "the read after the running scan, keeping what was read.\n",
             {{"layout", 1, "FILE", "", "the chart layout (q5t layout)"},
              {"sheet", 1, "K", "",
               "of a chart of several sheets, read sheet K (1,2: two sheets\n"
               "lying side by side, a --placement for each); without it\n"
               "read-chart leads through the sheets the file lacks"},
              {"placement", 1, "FILE", "",
               "where the chart lies (q5t teach; with --sheet 1,2 one for\n"
               "each sheet: P1,P2), or"},
              {"corners", 3, "X1,Y1 X2,Y2 X3,Y3", "",
               "the table positions (mm) of the first and last patch of the\n"
               "first strip and the first patch of the last strip"},
              {"out", 1, "FILE", "", "measurement file (default: the layout's name, .ti3)"},
              {"no-calibrate", 0, "", "", "do not calibrate first"},
              {"retries", 1, "N", "2",
               "read a failing strip again up to N times (default {default})"},
              {"reference", 1, "FILE", "",
               "expected colours (SAMPLE_ID and LAB_* or XYZ_*) for the check"},
              {"check-de", 1, "DE", FormatCompact(StripCheck::DefaultLimit, 1),
               "a strip's mean dE00 from its expected colours above which it\n"
               "is suspect (default {default})"},
              {"strict", 0, "", "",
               "a suspect strip fails (and is read again) instead of a warning"},
              {"resume", 0, "", "", "read only the strips the measurement file lacks"},
              {"strips", 1, "B,F", "",
               "read these strips (B-D for a run) again, replacing them in\n"
               "the measurement file, which keeps every other strip"},
              {"force", 0, "", "",
               "read the whole chart over an existing measurement file;\n"
               "with --resume or --strips: go on from strips another\n"
               "instrument or table read, the file naming what read each\n"
               "strip"}}},
            {"With five numbers per row instead: the centre of the row's first patch (X1 Y1),\n"
             "of its last (X2 Y2) and its number of patches N; each row is scanned from a "
             "quarter\n"
             "patch inside its first patch to a quarter patch inside its last, and its patches "
             "are\n"
             "numbered from the row's left end. Fails when the instrument finds another number "
             "of\n"
             "patches; the rows read before stay in the files.\n",
             {SharedOptions::CalibrateOption(),
              SharedOptions::UnitOption(
                  "unit of the numbers (default {default}; a table unit is 0.1 mm)"),
              SharedOptions::CgatsOption("chart"), SharedOptions::PngOption("chart")}}}}) {}

Command::Action ReadChartCommand::Prepare(const CommandLine& line) const {
    RefuseJson(line);
    return line.Has("layout") ? PrepareLayoutForm(line) : PrepareRowsForm(line);
}

} // namespace Varneth::Tools::q5t
