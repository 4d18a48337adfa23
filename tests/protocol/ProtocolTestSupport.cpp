// SPDX-License-Identifier: MIT
#include "ProtocolTestSupport.h"

#include "Utilities/Exceptions/TypeName.h"

#include <cstdio>
#include <exception>

namespace q5protocol {

namespace {
std::string Checksum(const std::string& text) {
    unsigned sum = 0;
    for (char c : text)
        sum = (sum - static_cast<unsigned char>(c)) & 0xFF;
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", sum);
    return digits;
}
} // namespace

std::string Failure(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const Varneth::Utilities::Exceptions::TraceableException& e) {
        std::string name = Varneth::Utilities::Exceptions::TypeName(typeid(e));
        name.erase(0, name.rfind(':') == std::string::npos ? 0 : name.rfind(':') + 1);
        return name + ": " + e.Description();
    } catch (const std::exception& e) {
        return std::string("std::exception: ") + e.what();
    }
    return "";
}

std::string AnswerFrame(char kind, const std::string& letters, const std::string& rest) {
    const std::string text = std::string(":") + kind + letters + rest;
    return text + Checksum(text) + "\r";
}

std::string CommandFrame(const std::string& lettersAndParameters) {
    const std::string text = ";" + lettersAndParameters;
    return text + Checksum(text) + "\r";
}

} // namespace q5protocol
