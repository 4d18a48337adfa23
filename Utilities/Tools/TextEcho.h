// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <string>

namespace Varneth::Utilities::Tools {

/// Bytes of a caller's text that a message quotes before it cuts the rest.
constexpr size_t EchoLength = 64;

/// A caller's text as a message quotes it: whole when it has at most `length` bytes, else
/// its first `length` bytes (fewer, so as not to split a UTF-8 sequence) followed by "…"
/// (UTF-8). A huge key or value thus cannot swell every error text that names it.
inline std::string Echo(const std::string& text, size_t length = EchoLength) {
    if (text.size() <= length)
        return text;
    size_t cut = length;
    // Continuation bytes of a UTF-8 sequence (10xxxxxx) belong to the character before.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u)
        --cut;
    return text.substr(0, cut) + "\xE2\x80\xA6";
}

} // namespace Varneth::Utilities::Tools
