// SPDX-License-Identifier: MIT
#include "Charts/ChartError.h"

#include <cctype>

namespace Varneth::Charts {

std::string TableCall::Text() const {
    std::string text = function + " failed" +
                       (code == NoCode ? std::string() : " with code " + std::to_string(code)) +
                       ": " + lastError;
    if (!meaning.empty()) {
        std::string sentence = meaning;
        sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
        text += " " + sentence + ".";
    }
    return text;
}

} // namespace Varneth::Charts
