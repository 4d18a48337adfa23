#pragma once
#include "Utilities/Exceptions/TypeName.h"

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
/// A failing read throws std::invalid_argument, which the caller's guard makes an
/// InvalidArgumentException.
template <class Target, class Source>
Target lexical_cast(const Source& source) {
    ClassicStringStream stream;
    stream << source;
    if constexpr (std::is_same_v<Target, std::string>) {
        return stream.str();
    } else {
        Target target{};
        stream >> target;
        if (stream.fail()) {
            throw std::invalid_argument("lexical_cast(): fail to convert '" + stream.str() +
                                        "' from " + Detail::CastTypeName<Source>() + " to " +
                                        Detail::CastTypeName<Target>());
        }
        return target;
    }
}

} // namespace Varneth::Utilities::Tools
