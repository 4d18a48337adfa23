// SPDX-License-Identifier: MIT
#include "Utilities/Exceptions/TypeName.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace Varneth::Utilities::Exceptions {

std::string TypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = (status == 0 && demangled) ? demangled.get() : type.name();
    // The standard string's full template name helps nobody reading a message.
    const std::string longString =
        "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >";
    for (auto pos = name.find(longString); pos != std::string::npos; pos = name.find(longString))
        name.replace(pos, longString.size(), "std::string");
    // Nor does the ABI tag that the demangler prints after some standard classes.
    const std::string abiTag = "[abi:cxx11]";
    for (auto pos = name.find(abiTag); pos != std::string::npos; pos = name.find(abiTag))
        name.erase(pos, abiTag.size());
    return name;
}

} // namespace Varneth::Utilities::Exceptions
