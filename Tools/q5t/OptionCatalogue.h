// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <vector>

namespace Varneth::Tools::q5t {

/// Every option key the library answers itself, and the instrument SDK's keys the library
/// relies on and passes on: what `q5t option list` prints and where "did you mean ..."
/// looks. A key the library does not know goes on to the instrument SDK, which may know
/// more than is listed here.
class OptionCatalogue {
public:
    enum class Access { Get, Set, GetSet };

    struct Key {
        std::string key;     ///< the key, or a pattern ("Q5TFlash_<id>")
        std::string owner;   ///< "table", "library" or "instrument"
        Access access;       ///< whether the key can be read, set, or both
        std::string form;    ///< the form of its value
        std::string meaning; ///< one line
        /// Library-wide state that must be set before a table is opened (the usable-without-
        /// instrument flag governs the opening itself).
        bool beforeTable = false;
    };

    static const std::vector<Key>& Keys();
    /// The entry of a key written exactly so; patterns match their keys. Null for none.
    static const Key* Find(const std::string& key);
    /// The listed key closest to `key` when it is close (other case, or a letter or two
    /// off); empty when none is.
    static std::string Suggest(const std::string& key);
    /// "get", "set" or "get, set".
    static const char* AccessText(Access access);
};

} // namespace Varneth::Tools::q5t
