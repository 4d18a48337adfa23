// SPDX-License-Identifier: MIT
#include "Commands/PositionCommand.h"

#include "Commands/SharedOptions.h"

namespace Varneth::Tools::q5t {

PositionCommand::PositionCommand()
    : Command({"position",
               "[--unit U] [--json]",
               "print the head's position",
               {{"Prints the head's position as X Y UNIT; with --json as an object with\n"
                 "x, y and unit.\n",
                 {SharedOptions::UnitOption(
                     "unit of the positions (default {default}; a table unit is 0.1 mm)")}}}}) {}

Command::Action PositionCommand::Prepare(const CommandLine& line) const {
    line.ExpectPositionals(0, "q5t position [--unit mm|in|table] [--json]");
    const Unit unit = SharedOptions::ChosenUnit(line);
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

} // namespace Varneth::Tools::q5t
