// SPDX-License-Identifier: MIT
#include "OptionListing.h"

#include "Json.h"
#include "LibraryOptions.h"

namespace Varneth::Tools::q5t {

TableCommands::Action OptionListing::Prepare(const CommandLine& line) {
    const bool json = line.WantsJson();
    return [json](CommandContext& context) {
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
    };
}

} // namespace Varneth::Tools::q5t
