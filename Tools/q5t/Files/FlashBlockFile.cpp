// SPDX-License-Identifier: MIT
#include "Files/FlashBlockFile.h"

#include "Failures/HostError.h"
#include "Files/ReadFile.h"
#include "Files/WriteWholeFile.h"

#include <cctype>

namespace Varneth::Tools::q5t {

namespace {

constexpr std::size_t SmallestBlock = 16;
constexpr std::size_t LargestBlock = 8192;

uint32_t Word(const FlashBlockFile::Bytes& bytes, std::size_t offset) {
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 |
           uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

std::string FlashBlockFile::Problem(const Bytes& bytes) {
    if (bytes.size() < 4) {
        return "too short for a configuration block";
    }
    const uint32_t size = Word(bytes, 0);
    if (size < SmallestBlock || size > LargestBlock) {
        return "its size field (" + std::to_string(size) + ") is no block size (16 to 8192)";
    }
    if (bytes.size() != size) {
        return "its size field says " + std::to_string(size) + " bytes, it has " +
               std::to_string(bytes.size());
    }
    uint32_t sum = Word(bytes, size - 4);
    for (std::size_t i = 0; i + 4 < size; ++i) {
        sum += bytes[i];
    }
    if (sum != 0) {
        return "its checksum is wrong";
    }
    return "";
}

FlashBlockFile::Bytes FlashBlockFile::Read(const std::string& path) {
    const std::string bytes = ReadFile(path, LargestBlock + 1);
    return Bytes(bytes.begin(), bytes.end());
}

void FlashBlockFile::Write(const std::string& path, const Bytes& bytes) {
    WriteWholeFile(path,
                   std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string FlashBlockFile::ToHex(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * bytes.size());
    for (uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

FlashBlockFile::Bytes FlashBlockFile::FromHex(const std::string& text) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) {
            break;
        }
        bytes.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    if (2 * bytes.size() != text.size()) {
        throw HostError("the library's configuration block is no hex text", ExitTableFailure);
    }
    return bytes;
}

std::string FlashBlockFile::Version(const Bytes& bytes) {
    if (bytes.size() < 8) {
        return "";
    }
    std::string label(bytes.begin() + 4, bytes.begin() + 8);
    for (char c : label) {
        if (!std::isprint(static_cast<unsigned char>(c))) {
            return "";
        }
    }
    return label;
}

} // namespace Varneth::Tools::q5t
