// SPDX-License-Identifier: MIT
#include "Charts/ChartError.h"

namespace Varneth::Charts {

std::string TableCall::Text() const {
    return function + " failed" +
           (code == NoCode ? std::string() : " with code " + std::to_string(code)) + ": " +
           lastError;
}

} // namespace Varneth::Charts
