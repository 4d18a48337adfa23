// SPDX-License-Identifier: MIT
#include "Utilities/Exceptions/Location.h"

#include <algorithm>

namespace Varneth::Utilities::Exceptions {

std::string MakeLocation(const std::string& scope, const std::string& function, const char* file,
                         int line) {
    std::string path = file ? file : "";
    const auto unixCut = path.rfind("/src/");
    const auto windowsCut = path.rfind("\\src\\");
    std::string::size_type cut = std::string::npos;
    if (unixCut != std::string::npos && windowsCut != std::string::npos)
        cut = std::max(unixCut, windowsCut);
    else if (unixCut != std::string::npos)
        cut = unixCut;
    else
        cut = windowsCut;
    if (cut != std::string::npos)
        path.erase(0, cut);
    return scope + "::" + function + "(): " + path + ":" + std::to_string(line);
}

} // namespace Varneth::Utilities::Exceptions
