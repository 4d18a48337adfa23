#include "CommandLine.h"

#include "HostError.h"

#include <cctype>

namespace Varneth::Tools::q5t {

namespace {

// Options and how many values each takes.
const std::map<std::string, int> KnownOptions = {{"help", 0},
                                                 {"library", 1},
                                                 {"usb", 0},
                                                 {"verbose", 0},
                                                 {"unit", 1},
                                                 {"cgats", 1},
                                                 {"png", 1},
                                                 {"out", 1},
                                                 {"real-time", 0},
                                                 {"tolerance", 1},
                                                 {"calibrate", 0},
                                                 // Charts: layout, teach, read-chart.
                                                 {"paper", 1},
                                                 {"patch", 1},
                                                 {"dpi", 1},
                                                 {"min-de", 1},
                                                 {"depth", 1},
                                                 {"layout", 1},
                                                 {"placement", 1},
                                                 {"corners", 3},
                                                 {"from-simulator", 0},
                                                 {"no-calibrate", 0},
                                                 {"retries", 1},
                                                 {"reference", 1},
                                                 {"strict", 0},
                                                 {"check-de", 1},
                                                 {"resume", 0},
                                                 {"force", 0},
                                                 // Flash and white base.
                                                 {"yes", 0},
                                                 {"backup", 1},
                                                 {"no-backup", 0},
                                                 // The simulated table's (SimulatorOptions).
                                                 {"sim-chart", 1},
                                                 {"sim-placement", 1},
                                                 {"sim-noise", 1}};

bool LooksNumeric(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-' &&
           (std::isdigit(static_cast<unsigned char>(arg[1])) || arg[1] == '.');
}

} // namespace

CommandLine CommandLine::Parse(const std::vector<std::string>& args) {
    CommandLine line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h") {
            line.options_["help"];
            continue;
        }
        if (arg == "-v") {
            line.options_["verbose"];
            continue;
        }
        if (arg.size() < 2 || arg[0] != '-' || LooksNumeric(arg)) {
            if (line.command_.empty()) {
                line.command_ = arg;
            } else {
                line.positionals_.push_back(arg);
            }
            continue;
        }
        if (arg.compare(0, 2, "--") != 0) {
            throw HostError("unknown option '" + arg + "' (see q5t --help)", ExitUsage);
        }
        std::string name = arg.substr(2);
        std::string value;
        const std::size_t equals = name.find('=');
        const bool inlineValue = equals != std::string::npos;
        if (inlineValue) {
            value = name.substr(equals + 1);
            name.erase(equals);
        }
        const auto known = KnownOptions.find(name);
        if (known == KnownOptions.end()) {
            throw HostError("unknown option '--" + name + "' (see q5t --help)", ExitUsage);
        }
        std::vector<std::string>& values = line.options_[name];
        values.clear();
        if (inlineValue) {
            if (known->second != 1) {
                throw HostError("the option '--" + name + "' takes " +
                                    (known->second == 0 ? std::string("no value")
                                                        : std::to_string(known->second) +
                                                              " values, not one after '='"),
                                ExitUsage);
            }
            values.push_back(value);
        }
        for (int n = inlineValue ? 1 : 0; n < known->second; ++n) {
            if (i + 1 >= args.size()) {
                throw HostError("the option '--" + name + "' needs " +
                                    (known->second == 1
                                         ? std::string("a value")
                                         : std::to_string(known->second) + " values"),
                                ExitUsage);
            }
            values.push_back(args[++i]);
        }
    }
    return line;
}

std::string CommandLine::Value(const std::string& option, const std::string& fallback) const {
    const auto found = options_.find(option);
    return found == options_.end() || found->second.empty() ? fallback : found->second.front();
}

std::vector<std::string> CommandLine::Values(const std::string& option) const {
    const auto found = options_.find(option);
    return found == options_.end() ? std::vector<std::string>() : found->second;
}

void CommandLine::ExpectPositionals(std::size_t count, const std::string& usage) const {
    if (positionals_.size() != count) {
        throw HostError("usage: " + usage, ExitUsage);
    }
}

} // namespace Varneth::Tools::q5t
