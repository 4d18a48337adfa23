// SPDX-License-Identifier: MIT
#include "Commands/FoilCommand.h"

#include "Failures/HostError.h"

namespace Varneth::Tools::q5t {

FoilCommand::FoilCommand()
    : Command({"foil",
               "on|off",
               "switch the electrostatic foil that holds the chart",
               {{"Switches the electrostatic foil on or off and prints its state.\n", {}}}}) {}

Command::Action FoilCommand::Prepare(const CommandLine& line) const {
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

} // namespace Varneth::Tools::q5t
