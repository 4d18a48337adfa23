// SPDX-License-Identifier: MIT
#include "Commands/WhiteCommand.h"

#include "Failures/HostError.h"
#include "Files/StoredWhiteBase.h"
#include "Files/WhiteBaseFile.h"

namespace Varneth::Tools::q5t {

WhiteCommand::WhiteCommand()
    : Command({"white",
               "show",
               "print the white base stored in the table",
               {{"Prints the white base stored in the table's flash memory, one value a line (380 "
                 "to\n"
                 "730 nm), with the table's serial number and when the white base was "
                 "transferred.\n"
                 "The output is a file that sync-white takes back.\n",
                 {}}}}) {}

Command::Action WhiteCommand::Prepare(const CommandLine& line) const {
    if (line.Positionals().size() != 1 || line.Positionals()[0] != "show") {
        throw HostError("usage: q5t white show", ExitUsage);
    }
    return [](CommandContext& context) {
        const StoredWhiteBase stored = StoredWhiteBase::Read(context.session);
        context.console.out << WhiteBaseFile::Format(stored.values, stored.Comments());
    };
}

} // namespace Varneth::Tools::q5t
