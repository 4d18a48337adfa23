// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <vector>

namespace Varneth::Tools::q5t {

class TableSession;

/// The option keys the library answers, and the instrument SDK's keys it passes on and
/// relies on, as the library lists them ("Q5TOptionList"): what `q5t option list` prints,
/// where "did you mean ..." looks, and which settings go before a table is opened. A key
/// the library does not know goes on to the instrument SDK, which may know more.
class LibraryOptions {
public:
    struct Key {
        std::string key;   ///< the key, or a family of keys ("Q5TFlash_<id>")
        std::string owner; ///< "table", "library" or "instrument"
        bool readable = false;
        bool settable = false;
        /// A library setting that opening a table reads: set before a table is opened.
        bool beforeTable = false;
        std::string form;    ///< the form of its value
        std::string meaning; ///< one line
    };

    LibraryOptions() = default;
    /// The list of the library `session` talks to. Throws CallError when it cannot be read.
    static LibraryOptions Read(TableSession& session);
    /// The list from the text of "Q5TOptionList": a line a key, five fields separated by
    /// tabs; lines of another shape are left out.
    static LibraryOptions Parse(const std::string& text);

    const std::vector<Key>& Keys() const { return keys_; }
    /// The entry of a key written exactly so; families match their keys. Null for none.
    const Key* Find(const std::string& key) const;
    /// The listed key closest to `key` when it is close (other case, or a letter or two
    /// off); empty when none is.
    std::string Suggest(const std::string& key) const;
    /// "get", "set" or "get, set".
    static std::string AccessText(const Key& key);

private:
    std::vector<Key> keys_;
};

} // namespace Varneth::Tools::q5t
