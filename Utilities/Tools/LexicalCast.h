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

template <class Target, class Source>
[[noreturn]] void ThrowCastFailure(const std::string& text) {
    throw std::invalid_argument("lexical_cast(): fail to convert '" + Echo(text) + "' from " +
                                CastTypeName<Source>() + " to " + CastTypeName<Target>());
}
} // namespace Detail

/// Writes the source into a text stream with default settings and reads the target back, as
/// far as the stream reads it: "72002-B" gives 72002 and " 12abc" 12. A read that takes
/// nothing, or a number beyond the target's range ("1e999" as a float, "5000000000" as a
/// 32-bit long), throws std::invalid_argument, which the caller's guard makes an
/// InvalidArgumentException; its message quotes the source (cut by Echo).
template <class Target, class Source>
Target lexical_cast(const Source& source) {
    ClassicStringStream stream;
    stream << source;
    if constexpr (std::is_same_v<Target, std::string>) {
        return stream.str();
    } else {
        Target target{};
        stream >> target;
        if (stream.fail())
            Detail::ThrowCastFailure<Target, Source>(stream.str());
        return target;
    }
}

/// A number that a host gave as text (an option's value): lexical_cast, but the number must
/// be the whole text, blanks around it aside, so that "0x10", "1.5.5" or "12abc" are no
/// numbers rather than the number they begin with. Fails as lexical_cast does.
template <class Target>
Target lexical_cast_whole(const std::string& text) {
    ClassicStringStream stream(text);
    Target target{};
    stream >> target;
    if (stream.fail() || !(stream >> std::ws).eof())
        Detail::ThrowCastFailure<Target, std::string>(text);
    return target;
}

} // namespace Varneth::Utilities::Tools
