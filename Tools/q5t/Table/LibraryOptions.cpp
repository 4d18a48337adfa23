// SPDX-License-Identifier: MIT
#include "Table/LibraryOptions.h"

#include "Table/TableSession.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace Varneth::Tools::q5t {

namespace {

std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Edit distance between two short texts (insertions, deletions, substitutions, swaps of
// neighbours), stopping early past `limit`.
std::size_t Distance(const std::string& a, const std::string& b, std::size_t limit) {
    if (a.size() > b.size() + limit || b.size() > a.size() + limit) {
        return limit + 1;
    }
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

bool IsFamily(const std::string& key) {
    return key.find('<') != std::string::npos;
}

// Whether `key` is one of the keys a family stands for: "Q5TFlash_<id>" takes digits
// after its prefix; "<id>" is a property id of the service mode, 5000 to 5999.
bool InFamily(const std::string& family, const std::string& key) {
    const std::string prefix = family.substr(0, family.find('<'));
    if (key.compare(0, prefix.size(), prefix) != 0 || key.size() == prefix.size()) {
        return false;
    }
    const std::string digits = key.substr(prefix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    if (!prefix.empty()) {
        return true;
    }
    return digits.size() == 4 && digits >= "5000" && digits <= "5999";
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::string piece;
    std::istringstream stream(text);
    while (std::getline(stream, piece, separator)) {
        pieces.push_back(piece);
    }
    return pieces;
}

} // namespace

LibraryOptions LibraryOptions::Read(TableSession& session) {
    return Parse(session.GetOption("Q5TOptionList"));
}

LibraryOptions LibraryOptions::Parse(const std::string& text) {
    LibraryOptions options;
    for (const std::string& line : Split(text, '\n')) {
        const std::vector<std::string> fields = Split(line, '\t');
        if (fields.size() != 5 || fields[0].empty()) {
            continue;
        }
        Key key;
        key.key = fields[0];
        key.owner = fields[1];
        std::istringstream access(fields[2]);
        for (std::string word; access >> word;) {
            key.readable = key.readable || word == "get";
            key.settable = key.settable || word == "set";
            key.beforeTable = key.beforeTable || word == "opening";
        }
        key.form = fields[3];
        key.meaning = fields[4];
        options.keys_.push_back(std::move(key));
    }
    return options;
}

const LibraryOptions::Key* LibraryOptions::Find(const std::string& key) const {
    for (const Key& entry : keys_) {
        if (IsFamily(entry.key) ? InFamily(entry.key, key) : entry.key == key) {
            return &entry;
        }
    }
    return nullptr;
}

std::string LibraryOptions::Suggest(const std::string& key) const {
    if (key.empty() || Find(key) != nullptr) {
        return "";
    }
    // A letter or two off for a long key, one for a short one, whatever the case.
    const std::string lower = Lower(key);
    const std::size_t limit = key.size() >= 8 ? 2 : 1;
    std::string best;
    std::size_t bestDistance = limit + 1;
    for (const Key& entry : keys_) {
        if (IsFamily(entry.key)) {
            continue;
        }
        const std::size_t distance = Distance(lower, Lower(entry.key), limit);
        if (distance < bestDistance) {
            best = entry.key;
            bestDistance = distance;
        }
    }
    return best;
}

std::string LibraryOptions::AccessText(const Key& key) {
    if (key.readable && key.settable) {
        return "get, set";
    }
    return key.readable ? "get" : "set";
}

} // namespace Varneth::Tools::q5t
