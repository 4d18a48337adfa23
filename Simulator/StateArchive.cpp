// SPDX-License-Identifier: MIT
#include "StateArchive.h"

#include "Utilities/Tools/HexStringHelper.h"

#include <cctype>
#include <limits>
#include <locale>
#include <sstream>

namespace q5sim {

namespace {

const char Hex[] = "0123456789abcdef";

int HexDigit(char c) {
    return Varneth::Utilities::Tools::HexStringHelper::DigitValue(c);
}

std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F || c == '%') {
            out += '%';
            out += Hex[u >> 4];
            out += Hex[u & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

bool Unescape(const std::string& text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return false;
        const int high = HexDigit(text[i + 1]);
        const int low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

template <class T>
std::string Format(T value, int precision) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(precision);
    out << value;
    return out.str();
}

// Every number of a value, which must hold nothing else.
template <class T>
bool ParseAll(const std::string& text, std::vector<T>& values) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    values.clear();
    T value{};
    while (in >> value)
        values.push_back(value);
    // Only the end of the text may stop the numbers.
    return in.eof();
}

} // namespace

void StateArchive::SetText(const std::string& key, const std::string& value) {
    values_[key] = Escape(value);
}

void StateArchive::SetInteger(const std::string& key, int64_t value) {
    values_[key] = std::to_string(value);
}

void StateArchive::SetUnsigned(const std::string& key, uint64_t value) {
    values_[key] = std::to_string(value);
}

void StateArchive::SetNumber(const std::string& key, double value) {
    values_[key] = Format(value, std::numeric_limits<double>::max_digits10);
}

void StateArchive::SetNumbers(const std::string& key, const std::vector<double>& values) {
    std::string text;
    for (double v : values)
        text += (text.empty() ? "" : " ") + Format(v, std::numeric_limits<double>::max_digits10);
    values_[key] = text;
}

void StateArchive::SetFloats(const std::string& key, const float* values, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += (i ? " " : "") + Format(values[i], std::numeric_limits<float>::max_digits10);
    values_[key] = text;
}

void StateArchive::SetBytes(const std::string& key, const uint8_t* bytes, size_t count) {
    std::string text(2 * count, '0');
    for (size_t i = 0; i < count; ++i) {
        text[2 * i] = Hex[bytes[i] >> 4];
        text[2 * i + 1] = Hex[bytes[i] & 0xF];
    }
    values_[key] = text;
}

bool StateArchive::Failed(const std::string& key) const {
    if (failed_.empty())
        failed_ = key;
    return false;
}

const std::string* StateArchive::Find(const std::string& key) const {
    const auto found = values_.find(key);
    return found == values_.end() ? nullptr : &found->second;
}

bool StateArchive::GetText(const std::string& key, std::string& value) const {
    const std::string* text = Find(key);
    return text && Unescape(*text, value) ? true : Failed(key);
}

bool StateArchive::GetInteger(const std::string& key, int64_t& value) const {
    std::vector<long long> read;
    const std::string* text = Find(key);
    if (!text || !ParseAll(*text, read) || read.size() != 1)
        return Failed(key);
    value = read[0];
    return true;
}

bool StateArchive::GetUnsigned(const std::string& key, uint64_t& value) const {
    const std::string* text = Find(key);
    std::vector<unsigned long long> read;
    if (!text || text->empty() || (*text)[0] == '-' || !ParseAll(*text, read) || read.size() != 1)
        return Failed(key);
    value = read[0];
    return true;
}

bool StateArchive::GetNumber(const std::string& key, double& value) const {
    std::vector<double> read;
    if (!GetNumbers(key, read) || read.size() != 1)
        return Failed(key);
    value = read[0];
    return true;
}

bool StateArchive::GetNumbers(const std::string& key, std::vector<double>& values) const {
    const std::string* text = Find(key);
    return text && ParseAll(*text, values) ? true : Failed(key);
}

bool StateArchive::GetNumbers(const std::string& key, std::vector<double>& values, size_t count,
                              bool multiple) const {
    if (!GetNumbers(key, values))
        return false;
    const bool fits = multiple ? values.size() % count == 0 : values.size() == count;
    return fits ? true : Failed(key);
}

bool StateArchive::GetFloats(const std::string& key, float* values, size_t count) const {
    const std::string* text = Find(key);
    std::vector<float> read;
    if (!text || !ParseAll(*text, read) || read.size() != count)
        return Failed(key);
    std::copy(read.begin(), read.end(), values);
    return true;
}

bool StateArchive::GetFloats(const std::string& key, std::vector<float>& values,
                             size_t multiple) const {
    const std::string* text = Find(key);
    if (!text || !ParseAll(*text, values) || values.size() % multiple != 0)
        return Failed(key);
    return true;
}

bool StateArchive::GetBytes(const std::string& key, std::vector<uint8_t>& bytes) const {
    const std::string* text = Find(key);
    if (!text || text->size() % 2 != 0)
        return Failed(key);
    bytes.resize(text->size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int high = HexDigit((*text)[2 * i]);
        const int low = HexDigit((*text)[2 * i + 1]);
        if (high < 0 || low < 0)
            return Failed(key);
        bytes[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return true;
}

bool StateArchive::GetBytes(const std::string& key, uint8_t* bytes, size_t count) const {
    std::vector<uint8_t> read;
    if (!GetBytes(key, read) || read.size() != count)
        return Failed(key);
    std::copy(read.begin(), read.end(), bytes);
    return true;
}

std::string StateArchive::Text() const {
    std::string text = std::string(Header) + "\n";
    for (const auto& [key, value] : values_)
        text += key + " " + value + "\n";
    return text;
}

bool StateArchive::Parse(const std::string& text, StateArchive& archive, std::string& error) {
    archive = StateArchive();
    if (!text.empty() && text.back() != '\n') {
        error = "it ends in the middle of a line";
        return false;
    }
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != Header) {
        error = "it does not begin with \"" + std::string(Header) + "\"";
        return false;
    }
    for (int number = 2; std::getline(in, line); ++number) {
        const size_t blank = line.find(' ');
        if (line.empty() || blank == 0 || blank == std::string::npos) {
            error = "line " + std::to_string(number) + " is not a key and a value";
            return false;
        }
        archive.values_[line.substr(0, blank)] = line.substr(blank + 1);
    }
    return true;
}

} // namespace q5sim
