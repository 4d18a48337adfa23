// SPDX-License-Identifier: MIT
#include "Commands/OptionCommand.h"

#include "Failures/HostError.h"
#include "Output/Json.h"
#include "Table/LibraryOptions.h"

namespace Varneth::Tools::q5t {

namespace {

// option list: every key the library lists (LibraryOptions), with its owner, whether it
// can be read and set, the form of its value and what it is.
void List(CommandContext& context, bool json) {
    std::ostream& out = context.console.out;
    Json list = Json::Array();
    const LibraryOptions options = LibraryOptions::Read(context.session);
    for (const LibraryOptions::Key& key : options.Keys()) {
        if (json) {
            Json entry = Json::Object();
            entry.Set("key", Json::String(key.key))
                .Set("owner", Json::String(key.owner))
                .Set("readable", Json::Bool(key.readable))
                .Set("settable", Json::Bool(key.settable))
                .Set("value", Json::String(key.form))
                .Set("meaning", Json::String(key.meaning));
            list.Append(std::move(entry));
        } else {
            out << key.key << " (" << key.owner << "; " << LibraryOptions::AccessText(key)
                << "): " << key.form << "\n    " << key.meaning << "\n";
        }
    }
    if (json) {
        Json object = Json::Object();
        object.Set("options", std::move(list));
        out << object.Text() << "\n";
    }
}

} // namespace

OptionCommand::OptionCommand()
    : Command({"option",
               "get KEY | set KEY VALUE | list",
               "read, set or list the library's options",
               {{"Reads or sets an option: the table's keys (\"Q5T...\"), the library's, or the\n"
                 "instrument's, which the library passes on. With --json, get prints an object\n"
                 "with key and value. list prints every key the library knows with its owner,\n"
                 "whether it can be read (get) or set, the form of its value and what it is; it\n"
                 "needs no table. A setting lasts while q5t runs: the table forgets it when q5t\n"
                 "ends (--option KEY=VALUE sets one before any command).\n",
                 {}}}}) {}

Command::Action OptionCommand::Prepare(const CommandLine& line) const {
    const auto& args = line.Positionals();
    const bool get = !args.empty() && args[0] == "get" && args.size() == 2;
    const bool set = !args.empty() && args[0] == "set" && args.size() == 3;
    const bool list = !args.empty() && args[0] == "list" && args.size() == 1;
    if (!get && !set && !list) {
        throw HostError("usage: q5t option get KEY | q5t option set KEY VALUE | q5t option list",
                        ExitUsage);
    }
    const bool json = line.WantsJson();
    if (list) {
        return [json](CommandContext& context) { List(context, json); };
    }
    const std::string key = args[1];
    if (get) {
        return [key, json](CommandContext& context) {
            const std::string value = context.session.GetOption(key);
            if (json) {
                Json object = Json::Object();
                object.Set("key", Json::String(key)).Set("value", Json::String(value));
                context.console.out << object.Text() << "\n";
            } else {
                context.console.out << value << "\n";
            }
        };
    }
    const std::string value = args[2];
    return [key, value](CommandContext& context) { context.session.SetOption(key, value); };
}

} // namespace Varneth::Tools::q5t
