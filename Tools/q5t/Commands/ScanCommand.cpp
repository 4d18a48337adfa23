// SPDX-License-Identifier: MIT
#include "Commands/ScanCommand.h"

#include "Charts/Reading/WhiteTileCalibration.h"
#include "Commands/SharedOptions.h"
#include "Output/ChartProgress.h"
#include "Output/Numbers.h"
#include "Output/Progress.h"

namespace Varneth::Tools::q5t {

ScanCommand::ScanCommand()
    : Command({"scan",
               "X1 Y1 X2 Y2 [--calibrate] [--unit U] [--cgats FILE] [--png FILE]",
               "scan one row from X1 Y1 to X2 Y2",
               {{"Scans one row of patches from X1 Y1 to X2 Y2 and writes every patch the\n"
                 "instrument recognised to a CGATS.17 file and a PNG picture.\n",
                 {SharedOptions::CalibrateOption(),
                  SharedOptions::UnitOption(
                      "unit of the positions (default {default}; a table unit is 0.1 mm)"),
                  SharedOptions::CgatsOption("scan"), SharedOptions::PngOption("scan")}}}}) {}

Command::Action ScanCommand::Prepare(const CommandLine& line) const {
    line.ExpectPositionals(
        4, "q5t scan X1 Y1 X2 Y2 [--calibrate] [--unit U] [--cgats FILE] [--png FILE]");
    const auto& args = line.Positionals();
    const Point start = SharedOptions::ParsePoint(args[0], args[1]);
    const Point end = SharedOptions::ParsePoint(args[2], args[3]);
    const Unit unit = SharedOptions::ChosenUnit(line);
    const ResultFiles files = SharedOptions::ChosenFiles(line);
    const bool calibrate = line.Has("calibrate");
    return [start, end, unit, files, calibrate](CommandContext& context) {
        // A result folder that cannot take the files is found before the table moves.
        files.CheckWritable();
        context.session.SetUnit(unit);
        Progress progress(context.console.err, context.console.terminal);
        if (calibrate) {
            ChartProgress listener(progress, context.console.err);
            Charts::WhiteTileCalibration(context.session).Run(listener);
        }
        progress.Show("scanning from " + FormatPoint(start, unit) + " to " +
                      FormatPoint(end, unit) + " ...");
        const std::vector<MeasuredPatch> patches = context.session.ScanRow(start, end, 0);
        progress.Done("scanned " + CountOf(patches.size(), "patch", "patches"));
        CgatsHeader header;
        header.descriptor = "q5t scan";
        header.instrumentation = context.session.Instrumentation();
        files.Write(header, patches);
        context.console.Note() << "wrote " << CountOf(patches.size(), "patch", "patches") << " to "
                               << files.cgats << " and " << files.png << "\n";
    };
}

} // namespace Varneth::Tools::q5t
