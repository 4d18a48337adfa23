// SPDX-License-Identifier: MIT
#include "Commands/CalibrateCommand.h"

#include "Output/Progress.h"

namespace Varneth::Tools::q5t {

CalibrateCommand::CalibrateCommand()
    : Command({"calibrate",
               "",
               "calibrate the instrument on the white tile",
               {{"Calibrates the instrument in the head on the table's white tile, with the\n"
                 "placement and dirt checks of the library.\n",
                 {}}}}) {}

Command::Action CalibrateCommand::Prepare(const CommandLine& line) const {
    line.ExpectPositionals(0, "q5t calibrate");
    return [](CommandContext& context) {
        Progress progress(context.console.err, context.console.terminal);
        progress.Show("calibrating on the white tile ...");
        context.session.Calibrate();
        progress.Done("calibrated");
        context.console.Note() << "calibration: done\n";
    };
}

} // namespace Varneth::Tools::q5t
