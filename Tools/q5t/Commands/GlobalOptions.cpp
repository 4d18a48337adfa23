// SPDX-License-Identifier: MIT
#include "Commands/GlobalOptions.h"

#include "Commands/HelpText.h"

namespace Varneth::Tools::q5t {

const char* const GlobalOptions::JsonOutputs =
    "info, position, devices,\nmeasure, option get, --version";

const std::vector<HelpSection>& GlobalOptions::Sections() {
    static const std::vector<HelpSection> sections = {
        {"Options for every command:\n",
         {
             {"library", 1, "PATH", "",
              "the driver library to load (default: the simulated-table\nbuild next to q5t)"},
             {"usb", 0, "", "", "load the real-USB build next to q5t instead"},
             {"device", 1, "N", "", "use table N, as q5t devices counts them (default 1)"},
             {"serial", 1, "S", "", "use the table whose USB converter has the serial number S"},
             {"option", 1, "KEY=VALUE", "",
              "set an option of the library for this run, before the command\n(again for more; "
              "q5t option list shows the keys)",
              "", true},
             {"sim-tables", 1, "N", "",
              "on the simulated table: a world of N tables (default 1); the\ninstrument sits in "
              "the first one's head"},
             {"json", 0, "", "",
              std::string("print the result as one JSON object (") + JsonOutputs + ")"},
             {"quiet", 0, "", "", "no progress, no confirmations; results and errors only", "-q"},
             {"verbose", 0, "", "",
              "on failure, also print the library's extended error information", "-v"},
             {"version", 0, "", "",
              "q5t's version, the library's version and which file was loaded", "-V"},
             {"help", 0, "", "",
              "this help; q5t help COMMAND or q5t COMMAND --help for one command", "-h"},
             {"", 0, "", "",
              "the arguments after it are no options (for example negative\nnumbers)"},
         }},
        {"On the simulated table (kept for the next commands with Q5SIM_STATE=DIR):\n",
         {
             {"sim-chart", 1, "LAYOUT", "",
              "print the chart of a layout file and lay it on the table\n(its sheet 1), taking "
              "every earlier sheet away"},
             {"sim-sheet", 1, "K[@X,Y,DEGREES[,SCALE]]", "",
              "with --sim-chart: print and lay sheet K of the layout, at\nX,Y,DEGREES,SCALE or "
              "at --sim-placement (again for more\nsheets side by side); without: move sheet K, "
              "already on the\ntable, to X,Y,DEGREES,SCALE",
              "", true},
             {"sim-placement", 1, "X,Y,DEGREES[,SCALE]", "100,100,0,1",
              "where the chart lies: its top-left corner at X,Y mm,\nturned by DEGREES, printed "
              "SCALE times its size\n(default {default}); without --sim-chart: move the only "
              "sheet\n"
              "on the table"},
             {"sim-noise", 1, "DE[,SEED]", "",
              "the instrument's repeatability in CIELAB dE (0 to 1)"},
             {"sim-real-time", 0, "", "",
              "let simulated time pass for real while the command runs (to\nwatch the head, or "
              "to try Ctrl-C by hand; not kept)"},
         }},
    };
    return sections;
}

std::string GlobalOptions::Help() {
    return HelpText::Sections(Sections());
}

const OptionDeclaration* GlobalOptions::Find(const std::string& name) {
    return FindWhere([&](const OptionDeclaration& option) { return option.name == name; }, name);
}

const OptionDeclaration* GlobalOptions::FindAlias(const std::string& alias) {
    return FindWhere([&](const OptionDeclaration& option) { return option.alias == alias; }, alias);
}

const OptionDeclaration*
GlobalOptions::FindWhere(const std::function<bool(const OptionDeclaration&)>& wanted,
                         const std::string& spelled) {
    if (spelled.empty()) {
        return nullptr;
    }
    for (const HelpSection& section : Sections()) {
        for (const OptionDeclaration& option : section.options) {
            if (wanted(option)) {
                return &option;
            }
        }
    }
    return nullptr;
}

} // namespace Varneth::Tools::q5t
