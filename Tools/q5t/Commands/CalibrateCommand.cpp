// SPDX-License-Identifier: MIT
#include "Commands/CalibrateCommand.h"

#include "Charts/Reading/WhiteTileCalibration.h"
#include "Output/ChartProgress.h"

namespace Varneth::Tools::q5t {

CalibrateCommand::CalibrateCommand()
    : Command({"calibrate",
               "",
               "calibrate the instrument on the white tile",
               {{"Calibrates the instrument in the head on the table's white tile, with the\n"
                 "placement and dirt checks of the library. A failed dirt check is tried again\n"
                 "twice: a clean tile can fail it when the instrument's readings scatter.\n",
                 {}}}}) {}

Command::Action CalibrateCommand::Prepare(const CommandLine& line) const {
    line.ExpectPositionals(0, "q5t calibrate");
    return [](CommandContext& context) {
        Progress progress(context.console.err, context.console.terminal);
        ChartProgress listener(progress, context.console.err);
        Charts::WhiteTileCalibration(context.session).Run(listener);
        context.console.Note() << "calibration: done\n";
    };
}

} // namespace Varneth::Tools::q5t
