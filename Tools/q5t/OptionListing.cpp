// SPDX-License-Identifier: MIT
#include "OptionListing.h"

#include "Json.h"
#include "OptionCatalogue.h"

namespace Varneth::Tools::q5t {

TableCommands::Action OptionListing::Prepare(const CommandLine& line) {
    const bool json = line.WantsJson();
    return [json](CommandContext& context) {
        std::ostream& out = context.console.out;
        using Access = OptionCatalogue::Access;
        Json list = Json::Array();
        for (const OptionCatalogue::Key& key : OptionCatalogue::Keys()) {
            if (json) {
                Json entry = Json::Object();
                entry.Set("key", Json::String(key.key))
                    .Set("owner", Json::String(key.owner))
                    .Set("readable", Json::Bool(key.access != Access::Set))
                    .Set("settable", Json::Bool(key.access != Access::Get))
                    .Set("value", Json::String(key.form))
                    .Set("meaning", Json::String(key.meaning));
                list.Append(std::move(entry));
            } else {
                out << key.key << " (" << key.owner << "; "
                    << OptionCatalogue::AccessText(key.access) << "): " << key.form << "\n    "
                    << key.meaning << "\n";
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
