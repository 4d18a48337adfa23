// SPDX-License-Identifier: MIT
#include "Charts/Model/ChartStyle.h"

namespace Varneth::Charts {

std::string ChartStyle::PaperNames() {
    std::string names;
    for (const Paper& paper : Papers) {
        names += (names.empty() ? "" : ", ") + std::string(paper.name);
    }
    return names;
}

} // namespace Varneth::Charts
