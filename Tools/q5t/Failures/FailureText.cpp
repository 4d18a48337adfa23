// SPDX-License-Identifier: MIT
#include "Failures/FailureText.h"

namespace Varneth::Tools::q5t {

namespace {

const char ConversionStart[] = "lexical_cast(): fail to convert '";

// What a conversion's target type asks for.
std::string Wanted(const std::string& type) {
    if (type == "float" || type == "double" || type == "long double") {
        return "a number";
    }
    if (type.find("int") != std::string::npos || type.find("long") != std::string::npos ||
        type.find("short") != std::string::npos) {
        return "a whole number";
    }
    return "a valid value";
}

} // namespace

std::string FailureText::FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

std::string FailureText::Message(const std::string& lastError) {
    const std::string line = FirstLine(lastError);
    if (line.compare(0, sizeof ConversionStart - 1, ConversionStart) != 0) {
        return line;
    }
    // "... '<value>' from <source type> to <target type>"; the value may hold quotes itself.
    const std::size_t from = line.rfind("' from ");
    const std::size_t to = line.rfind(" to ");
    if (from == std::string::npos || to == std::string::npos || to < from) {
        return line;
    }
    const std::string value =
        line.substr(sizeof ConversionStart - 1, from - (sizeof ConversionStart - 1));
    return "'" + value + "' is not " + Wanted(line.substr(to + 4));
}

std::string FailureText::Summary(const CallError& error) {
    return error.Function() + " failed" +
           (error.Code() == CallError::NoCode ? std::string()
                                              : " with code " + std::to_string(error.Code())) +
           ": " + Message(error.LastError());
}

} // namespace Varneth::Tools::q5t
