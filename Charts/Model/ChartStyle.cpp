// SPDX-License-Identifier: MIT
#include "Charts/Model/ChartStyle.h"

#include <algorithm>
#include <cctype>

namespace Varneth::Charts {

std::string ChartStyle::PaperNames() {
    std::string names;
    for (const Paper& paper : Papers) {
        names += (names.empty() ? "" : ", ") + std::string(paper.name);
    }
    return names;
}

const ChartStyle::Paper* ChartStyle::FindPaper(const std::string& name) {
    const auto lower = [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    for (const Paper& paper : Papers) {
        const std::string known = paper.name;
        if (known.size() == name.size() &&
            std::equal(known.begin(), known.end(), name.begin(),
                       [&lower](char a, char b) { return lower(a) == lower(b); })) {
            return &paper;
        }
    }
    return nullptr;
}

} // namespace Varneth::Charts
