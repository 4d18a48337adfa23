// SPDX-License-Identifier: MIT
#include "Output/Json.h"

#include "Output/Numbers.h"

#include <cmath>

namespace Varneth::Tools::q5t {

namespace {

// Length of the well-formed UTF-8 sequence at `i`, or 0 when the bytes there are none.
std::size_t Utf8Length(const std::string& text, std::size_t i) {
    const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned minimum = 0;
    unsigned code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, code = lead & 0x07u;
    } else {
        return 0;
    }
    if (i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0u) != 0x80u) {
            return 0;
        }
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code >= minimum && code <= 0x10FFFF && !surrogate ? length : 0;
}

void AppendEscaped(std::string& out, unsigned code) {
    static const char hex[] = "0123456789abcdef";
    out += "\\u00";
    out += hex[(code >> 4) & 0xF];
    out += hex[code & 0xF];
}

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            AppendEscaped(out, c);
        } else if (c >= 0x80) {
            // The library's texts are 8-bit; a byte that is no part of valid UTF-8 is taken
            // as Latin-1, so that the output stays valid JSON.
            if (const std::size_t length = Utf8Length(text, i)) {
                out.append(text, i, length);
                i += length;
                continue;
            }
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    return out + "\"";
}

void Indent(std::string& out, int depth) {
    out += '\n';
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

} // namespace

Json Json::Object() {
    return Json(Kind::Object);
}

Json Json::Array() {
    return Json(Kind::Array);
}

Json Json::String(const std::string& text) {
    return Json(Kind::Scalar, Quoted(text));
}

Json Json::Number(double value, int decimals) {
    return std::isfinite(value) ? Json(Kind::Scalar, FormatFixed(value, decimals)) : Null();
}

Json Json::Integer(long long value) {
    return Json(Kind::Scalar, std::to_string(value));
}

Json Json::Bool(bool value) {
    return Json(Kind::Scalar, value ? "true" : "false");
}

Json Json::Null() {
    return Json(Kind::Scalar, "null");
}

Json& Json::Set(const std::string& key, Json value) {
    for (auto& member : members_) {
        if (member.first == key) {
            member.second = std::move(value);
            return *this;
        }
    }
    members_.emplace_back(key, std::move(value));
    return *this;
}

Json& Json::Append(Json value) {
    items_.push_back(std::move(value));
    return *this;
}

std::string Json::Text() const {
    std::string out;
    Write(out, 0);
    return out;
}

void Json::Write(std::string& out, int depth) const {
    switch (kind_) {
    case Kind::Scalar:
        out += scalar_;
        return;
    case Kind::Object:
        if (members_.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        for (std::size_t i = 0; i < members_.size(); ++i) {
            out += i == 0 ? "" : ",";
            Indent(out, depth + 1);
            out += Quoted(members_[i].first) + ": ";
            members_[i].second.Write(out, depth + 1);
        }
        Indent(out, depth);
        out += '}';
        return;
    case Kind::Array:
        if (items_.empty()) {
            out += "[]";
            return;
        }
        // A list of numbers or texts stays on one line; one of objects gets a line each.
        bool flat = true;
        for (const Json& item : items_) {
            flat = flat && item.kind_ == Kind::Scalar;
        }
        out += '[';
        for (std::size_t i = 0; i < items_.size(); ++i) {
            out += i == 0 ? "" : flat ? ", " : ",";
            if (!flat) {
                Indent(out, depth + 1);
            }
            items_[i].Write(out, depth + 1);
        }
        if (!flat) {
            Indent(out, depth);
        }
        out += ']';
        return;
    }
}

} // namespace Varneth::Tools::q5t
