#include "CommandLine.h"

#include "HostError.h"

#include <cctype>

namespace Varneth::Tools::q5t {

namespace {

// Options and whether each takes a value.
const std::map<std::string, bool> KnownOptions = {{"help", false},
                                                  {"library", true},
                                                  {"usb", false},
                                                  {"verbose", false},
                                                  {"unit", true},
                                                  {"cgats", true},
                                                  {"png", true},
                                                  {"out", true},
                                                  {"real-time", false},
                                                  {"tolerance", true},
                                                  {"calibrate", false},
                                                  {"force", false},
                                                  {"yes", false},
                                                  {"backup", true},
                                                  {"no-backup", false},
                                                  // The simulated table's (SimulatorOptions).
                                                  {"sim-chart", true},
                                                  {"sim-placement", true},
                                                  {"sim-noise", true}};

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
            line.options_["help"] = "";
            continue;
        }
        if (arg == "-v") {
            line.options_["verbose"] = "";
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
        if (known->second && !inlineValue) {
            if (i + 1 >= args.size()) {
                throw HostError("the option '--" + name + "' needs a value", ExitUsage);
            }
            value = args[++i];
        } else if (!known->second && inlineValue) {
            throw HostError("the option '--" + name + "' takes no value", ExitUsage);
        }
        line.options_[name] = value;
    }
    return line;
}

std::string CommandLine::Value(const std::string& option, const std::string& fallback) const {
    const auto found = options_.find(option);
    return found == options_.end() ? fallback : found->second;
}

void CommandLine::ExpectPositionals(std::size_t count, const std::string& usage) const {
    if (positionals_.size() != count) {
        throw HostError("usage: " + usage, ExitUsage);
    }
}

} // namespace Varneth::Tools::q5t
