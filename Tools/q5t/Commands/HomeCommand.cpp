// SPDX-License-Identifier: MIT
#include "Commands/HomeCommand.h"

#include "Commands/SharedOptions.h"

namespace Varneth::Tools::q5t {

HomeCommand::HomeCommand()
    : Command({"home",
               "[--unit U]",
               "move the head home, over the white tile",
               {{"Moves the head to its home position over the white tile and prints where it "
                 "is.\n",
                 {SharedOptions::UnitOption("")}}}}) {}

Command::Action HomeCommand::Prepare(const CommandLine& line) const {
    line.ExpectPositionals(0, "q5t home");
    const Unit unit = SharedOptions::ChosenUnit(line);
    return [unit](CommandContext& context) {
        context.session.SetUnit(unit);
        context.session.Home();
        context.console.Note() << "position: " << FormatPoint(context.session.Position(), unit)
                               << "\n";
    };
}

} // namespace Varneth::Tools::q5t
