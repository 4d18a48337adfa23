// SPDX-License-Identifier: MIT
#include "Charts/Model/MeasuredPatch.h"

namespace Varneth::Charts {

std::string RowName(int row) {
    std::string name;
    for (int n = row + 1; n > 0; n = (n - 1) / 26) {
        name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    }
    return name;
}

} // namespace Varneth::Charts
