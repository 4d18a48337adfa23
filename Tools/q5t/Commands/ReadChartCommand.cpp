// SPDX-License-Identifier: MIT
#include "Commands/ReadChartCommand.h"

#include "Commands/SharedOptions.h"

#include "Charts/Files/LayoutFile.h"
#include "Charts/Files/PlacementFile.h"
#include "Charts/Reading/ChartReader.h"
#include "Charts/Reading/LayoutChartReader.h"
#include "Charts/Reading/WhiteTileCalibration.h"
#include "Failures/ChartFailure.h"
#include "Failures/HostError.h"
#include "Files/ResultFiles.h"
#include "Output/ChartProgress.h"
#include "Output/Numbers.h"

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
    std::string placementPath;                   ///< or
    std::optional<std::array<Point, 3>> corners; ///< the teaching patches on the table
    std::string reference;                       ///< expected colours instead of the layout's
    /// Mean dE00 of a strip from its expected colours above which it is suspect.
    double checkLimit = StripCheck::DefaultLimit;
    LayoutChartReader::Settings reader;
};

void ReadLayout(CommandContext& context, const LayoutRead& read) {
    const std::string& out = read.reader.out;
    const ChartLayout layout =
        WithChartFailures([&] { return Charts::LayoutFile::Read(read.layoutPath); });
    const ChartPlacement placement = WithChartFailures([&] {
        return read.corners ? ChartPlacement::FromTaught(layout, *read.corners)
                            : Charts::PlacementFile::Read(read.placementPath, layout);
    });
    const StripCheck check = WithChartFailures([&] {
        return StripCheck(read.reference.empty() ? StripCheck::FromLayout(layout)
                                                 : StripCheck::FromReference(read.reference),
                          read.checkLimit);
    });
    for (const auto& [input, what] :
         {std::pair{read.layoutPath, "layout"}, std::pair{read.placementPath, "placement"},
          std::pair{read.reference, "reference"}}) {
        RefuseToOverwrite(out, "measurement file", input, what, "FILE with --out");
    }
    std::ostream& err = context.console.err;
    Progress progress(err, context.console.terminal);
    ChartProgress listener(progress, err);
    LayoutChartReader::Result result;
    try {
        result = WithChartFailures([&] {
            return LayoutChartReader(context.session, layout, placement, check, read.reader,
                                     listener)
                .Run();
        });
    } catch (const HostError&) {
        progress.Clear();
        const std::vector<bool> done = listener.Kept().value_or(std::vector<bool>());
        const std::size_t kept =
            static_cast<std::size_t>(std::count(done.begin(), done.end(), true));
        if (kept > 0) {
            err << "q5t: " << out << " holds strips " << ChartLayout::StripNames(done) << " ("
                << kept << " of " << layout.Strips()
                << "): the same read-chart with --resume reads the rest\n";
        }
        throw;
    }
    if (result.nothingRead) {
        context.console.Note() << "'" << out << "' already holds the whole chart ("
                               << CountOf(result.patches, "patch", "patches")
                               << "): nothing was read\n";
        return;
    }
    context.console.Note() << "read " << CountOf(result.patches, "patch", "patches") << " in "
                           << CountOf(static_cast<std::size_t>(result.strips), "strip", "strips")
                           << (result.resumed ? " (resumed)" : "") << ": wrote " << out << "\n";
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
    if (!line.Has("placement") && !line.Has("corners")) {
        throw HostError("read-chart --layout needs where the chart lies: --placement FILE (q5t "
                        "teach) or --corners X1,Y1 X2,Y2 X3,Y3",
                        ExitUsage);
    }
    settings.placementPath = line.Value("placement", "");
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
           "--layout FILE (--placement FILE | --corners X1,Y1 X2,Y2 X3,Y3) [options] | X1 Y1 X2 "
           "Y2 N [...]",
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
              {"placement", 1, "FILE", "", "where the chart lies (q5t teach), or"},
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
              {"force", 0, "", "",
               "read the whole chart over an existing measurement file;\n"
               "with --resume: go on from strips another instrument or\n"
               "table read, the file naming what read each strip"}}},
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
