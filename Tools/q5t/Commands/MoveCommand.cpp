// SPDX-License-Identifier: MIT
#include "Commands/MoveCommand.h"

#include "Commands/SharedOptions.h"

namespace Varneth::Tools::q5t {

MoveCommand::MoveCommand()
    : Command({"move",
               "X Y [--unit U]",
               "move the head to X Y",
               {{"Moves the head to X Y and prints the position reached. A target within\n"
                 "half a table unit of the origin homes the head.\n",
                 {SharedOptions::UnitOption(
                     "unit of the positions (default {default}; a table unit is 0.1 mm)")}}}}) {}

Command::Action MoveCommand::Prepare(const CommandLine& line) const {
    line.ExpectPositionals(2, "q5t move X Y [--unit mm|in|table]");
    const Point target = SharedOptions::ParsePoint(line.Positionals()[0], line.Positionals()[1]);
    const Unit unit = SharedOptions::ChosenUnit(line);
    return [target, unit](CommandContext& context) {
        context.session.SetUnit(unit);
        context.session.Move(target);
        context.console.Note() << "position: " << FormatPoint(context.session.Position(), unit)
                               << "\n";
    };
}

} // namespace Varneth::Tools::q5t
