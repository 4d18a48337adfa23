// SPDX-License-Identifier: MIT
#pragma once
#include "Utilities/Exceptions/TypeName.h"
#include "Utilities/Tools/TextEcho.h"

#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace Varneth::Utilities::Tools {

/// A text stream that formats and parses numbers in the classic "C" locale, whatever
/// global locale the host has set. Every stream of the library that handles numbers is one.
class ClassicStringStream : public std::stringstream {
public:
    ClassicStringStream() { imbue(std::locale::classic()); }
    explicit ClassicStringStream(const std::string& text) : std::stringstream(text) {
        imbue(std::locale::classic());
    }
};

namespace Detail {
template <class T>
std::string CastTypeName() {
    if constexpr (std::is_same_v<std::decay_t<T>, const char*> ||
                  std::is_same_v<std::decay_t<T>, char*>)
        return "char const*";
    else
        return Exceptions::TypeName(typeid(T));
}
} // namespace Detail

/// Writes the source into a text stream with default settings and reads the target back.
/// The read must take the whole text, blanks around it aside: "0x10", "1.5.5" or "12abc"
/// are no numbers, and neither is a number beyond the target's range ("1e999" as a float,
/// "5000000000" as a 32-bit long). A failing read throws std::invalid_argument, which the
/// caller's guard makes an InvalidArgumentException; its message quotes the source (cut by
/// Echo).
template <class Target, class Source>
Target lexical_cast(const Source& source) {
    ClassicStringStream stream;
    stream << source;
    if constexpr (std::is_same_v<Target, std::string>) {
        return stream.str();
    } else {
        Target target{};
        stream >> target;
        const bool whole = !stream.fail() && (stream >> std::ws).eof();
        if (!whole) {
            throw std::invalid_argument("lexical_cast(): fail to convert '" + Echo(stream.str()) +
                                        "' from " + Detail::CastTypeName<Source>() + " to " +
                                        Detail::CastTypeName<Target>());
        }
        return target;
    }
}

} // namespace Varneth::Utilities::Tools
