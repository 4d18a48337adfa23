// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include "Commands/Command.h"
#include "Commands/CommandTable.h"
#include "Commands/GlobalOptions.h"
#include "Failures/HostError.h"

#include <cctype>
#include <stdexcept>

namespace Varneth::Tools::q5t {

namespace {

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
        if (const OptionDeclaration* shortOption = GlobalOptions::FindAlias(arg)) {
            line.Store(shortOption->name, {}, false);
            continue;
        }
        if (arg.compare(0, 2, "--") != 0) {
            throw HostError("unknown option '" + arg + "' (see q5t --help)", ExitUsage);
        }
        i = line.TakeOption(args, i);
    }
    return line;
}

std::size_t CommandLine::TakeOption(const std::vector<std::string>& args, std::size_t i) {
    const std::string& arg = args[i];
    std::string name = arg.substr(2);
    std::vector<std::string> values;
    const std::size_t equals = name.find('=');
    const bool inlineValue = equals != std::string::npos;
    if (inlineValue) {
        values.push_back(name.substr(equals + 1));
        name.erase(equals);
    }
    const OptionDeclaration* known = CommandTable::AnyOption(name);
    if (known == nullptr) {
        throw HostError("unknown option '--" + name + "' (see q5t --help)", ExitUsage);
    }
    const OptionDeclaration& spec = *known;
    if (inlineValue && spec.arity != 1) {
        throw HostError("the option '--" + name + "' takes " +
                            (spec.arity == 0
                                 ? std::string("no value")
                                 : std::to_string(spec.arity) + " values, not one after '='"),
                        ExitUsage);
    }
    while (static_cast<int>(values.size()) < spec.arity) {
        if (i + 1 >= args.size()) {
            throw HostError("the option '--" + name + "' needs " +
                                (spec.arity == 1 ? std::string("a value")
                                                 : std::to_string(spec.arity) + " values"),
                            ExitUsage);
        }
        values.push_back(args[++i]);
    }
    Store(name, values, spec.repeatable);
    return i;
}

void CommandLine::Store(const std::string& name, const std::vector<std::string>& values,
                        bool repeatable) {
    if (options_.count(name) == 0) {
        given_.push_back(name);
    }
    std::vector<std::string>& stored = options_[name];
    if (!repeatable) {
        stored.clear();
    }
    stored.insert(stored.end(), values.begin(), values.end());
}

void CommandLine::AcceptFor(const class Command& command) {
    for (const std::string& name : given_) {
        if (command.FindOption(name) == nullptr && GlobalOptions::Find(name) == nullptr) {
            throw HostError(command.Name() + " takes no option '--" + name + "' (see q5t " +
                                command.Name() + " --help)",
                            ExitUsage);
        }
    }
    accepted_ = &command;
}

std::string CommandLine::Value(const std::string& option) const {
    const OptionDeclaration* declared = GlobalOptions::Find(option);
    if (declared == nullptr && accepted_ != nullptr) {
        declared = accepted_->FindOption(option);
    }
    if (declared == nullptr) {
        throw std::logic_error("q5t " + (accepted_ != nullptr ? accepted_->Name() : command_) +
                               " reads the undeclared option --" + option);
    }
    return Value(option, declared->fallback);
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
