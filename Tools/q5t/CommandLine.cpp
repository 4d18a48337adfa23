// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include "HostError.h"

#include <cctype>

namespace Varneth::Tools::q5t {

namespace {

struct OptionSpec {
    int values;      ///< how many arguments follow the option
    bool repeatable; ///< given again, it adds its values instead of replacing them
};

// Options, how many values each takes, and whether it may be given more than once.
const std::map<std::string, OptionSpec> KnownOptions = {
    {"help", {0, false}},
    {"library", {1, false}},
    {"usb", {0, false}},
    {"verbose", {0, false}},
    {"quiet", {0, false}},
    {"version", {0, false}},
    {"json", {0, false}},
    {"device", {1, false}},
    {"serial", {1, false}},
    {"option", {1, true}},
    {"sim-tables", {1, false}},
    {"unit", {1, false}},
    {"cgats", {1, false}},
    {"png", {1, false}},
    {"out", {1, false}},
    {"real-time", {0, false}},
    {"tolerance", {1, false}},
    {"calibrate", {0, false}},
    {"at", {2, false}},
    {"average", {1, false}},
    {"spectrum", {0, false}},
    {"no-calibrate-check", {0, false}},
    // Charts: layout, teach, read-chart.
    {"paper", {1, false}},
    {"patch", {1, false}},
    {"dpi", {1, false}},
    {"min-de", {1, false}},
    {"depth", {1, false}},
    {"layout", {1, false}},
    {"placement", {1, false}},
    {"corners", {3, false}},
    {"from-simulator", {0, false}},
    {"no-calibrate", {0, false}},
    {"retries", {1, false}},
    {"reference", {1, false}},
    {"strict", {0, false}},
    {"check-de", {1, false}},
    {"resume", {0, false}},
    {"force", {0, false}},
    // Flash and white base.
    {"yes", {0, false}},
    {"backup", {1, false}},
    {"no-backup", {0, false}},
    // The simulated table's (SimulatorOptions).
    {"sim-chart", {1, false}},
    {"sim-placement", {1, false}},
    {"sim-noise", {1, false}},
};

const std::map<std::string, std::string> ShortOptions = {
    {"-h", "help"}, {"-v", "verbose"}, {"-q", "quiet"}, {"-V", "version"}};

bool LooksNumeric(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-' &&
           (std::isdigit(static_cast<unsigned char>(arg[1])) || arg[1] == '.');
}

} // namespace

CommandLine CommandLine::Parse(const std::vector<std::string>& args) {
    CommandLine line;
    bool optionsEnded = false;
    const auto positional = [&line](const std::string& arg) {
        if (line.command_.empty()) {
            line.command_ = arg;
        } else {
            line.positionals_.push_back(arg);
        }
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-' || LooksNumeric(arg)) {
            positional(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (const auto shortOption = ShortOptions.find(arg); shortOption != ShortOptions.end()) {
            line.options_[shortOption->second] = {};
            continue;
        }
        if (arg.compare(0, 2, "--") != 0) {
            throw HostError("unknown option '" + arg + "' (see q5t --help)", ExitUsage);
        }
        std::string name = arg.substr(2);
        std::vector<std::string> values;
        const std::size_t equals = name.find('=');
        const bool inlineValue = equals != std::string::npos;
        if (inlineValue) {
            values.push_back(name.substr(equals + 1));
            name.erase(equals);
        }
        const auto known = KnownOptions.find(name);
        if (known == KnownOptions.end()) {
            throw HostError("unknown option '--" + name + "' (see q5t --help)", ExitUsage);
        }
        const OptionSpec& spec = known->second;
        if (inlineValue && spec.values != 1) {
            throw HostError("the option '--" + name + "' takes " +
                                (spec.values == 0
                                     ? std::string("no value")
                                     : std::to_string(spec.values) + " values, not one after '='"),
                            ExitUsage);
        }
        while (static_cast<int>(values.size()) < spec.values) {
            if (i + 1 >= args.size()) {
                throw HostError("the option '--" + name + "' needs " +
                                    (spec.values == 1 ? std::string("a value")
                                                      : std::to_string(spec.values) + " values"),
                                ExitUsage);
            }
            values.push_back(args[++i]);
        }
        std::vector<std::string>& stored = line.options_[name];
        if (!spec.repeatable) {
            stored.clear();
        }
        stored.insert(stored.end(), values.begin(), values.end());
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
