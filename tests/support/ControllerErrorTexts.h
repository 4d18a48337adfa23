// SPDX-License-Identifier: MIT
#pragma once
// Header-only: the fault matrix links only the product library, not the test support.
//
// The library's texts for the controller's error codes, as a host reads them, written down
// once for every suite that expects them (independently of the library's own tables).

#include <string>

namespace q5test {

/// The reason of a failed motor initialisation for the controller's code: the part of
/// "Device initialization failed : <reason> (<code>)." between the colon and the code.
inline std::string InitialisationErrorText(int code) {
    static const char* const Texts[] = {"",
                                        "Position out of range.",
                                        "unknown error",
                                        "Maximum accuracy exceeded.",
                                        "Current limit reached.",
                                        "Null indices not fount.",
                                        "Initialisation interrupted.",
                                        "Invalid command in current mode.",
                                        "No configuration data available.",
                                        "Invalid configuration data.",
                                        "Wrong hardware."};
    return code >= 0 && code <= 10 ? Texts[code] : "unknown error";
}

/// The flash group's text for a code its commands answer with, with the code in brackets.
inline std::string FlashErrorText(int code) {
    static const char* const Texts[] = {"no error",
                                        "unknown command",
                                        "command length",
                                        "interval",
                                        "address aligment",
                                        "invalid destination or block size",
                                        "FLASH busy",
                                        "sector locked",
                                        "sector not prepared for write operation",
                                        "FLASH address boundary",
                                        "Wrong unlock ID",
                                        "Unlockable block",
                                        "Config data only in 'S' mode writeable"};
    const std::string number = " (" + std::to_string(code) + ")";
    return code >= 0 && code <= 12 ? Texts[code] + number : "unknown firmware error" + number;
}

} // namespace q5test
