// SPDX-License-Identifier: MIT
#include "Failures/FailureHints.h"

#include "Charts/Reading/TableTravel.h"
#include "Charts/Table/HostLibrary.h"
#include "Failures/FailureText.h"
#include "System/HostSystem.h"
#include "Table/LibraryOptions.h"
#include "Table/SimulatorControl.h"
#include "q5table.h"

#include <cstdio>

namespace Varneth::Tools::q5t {

using Charts::TableTravel;

namespace {

// The driver could not load the instrument SDK, or found it lacking functions: its named
// messages for that, with its code where the call returns one.
bool InstrumentSdkUnavailable(const CallError& error) {
    const std::string message = FailureText::FirstLine(error.LastError());
    const bool loading = message.rfind(Q5_MESSAGE_CANNOT_LOAD, 0) == 0 ||
                         message == Q5_MESSAGE_INCOMPLETE_INSTRUMENT_SDK;
    return loading && (error.Code() == Q5_ERROR_LIBRARY || error.Code() == CallError::NoCode);
}

std::string Ids() {
    char text[16];
    std::snprintf(text, sizeof text, "%04x:%04x", UsbPorts::TableVendorId(),
                  UsbPorts::TableProductId());
    return text;
}

} // namespace

std::vector<std::string> FailureHints::For(const CallError& error, Unit unit) {
    std::vector<std::string> hints;
    if (!error.Meaning().empty()) {
        hints.push_back(error.Meaning());
    }
    if (InstrumentSdkUnavailable(error)) {
        hints.push_back(HostSystem::InstrumentSdkSearch());
    }
    if (error.Code() == Q5_ERROR_ILLEGAL_POSITION) {
        try {
            hints.push_back("the table reaches " + TableTravel::Read(session_).Text(unit));
        } catch (const CallError&) {
            // Without its configuration block the table cannot say how far it reaches.
        }
    } else if (FailureText::FirstLine(error.LastError()) == Q5_MESSAGE_UNABLE_TO_OPEN_DEVICE &&
               !SimulatorControl::IsAvailable(library_)) {
        hints = OpeningHints();
    }
    if (!error.OptionKey().empty()) {
        try {
            const std::string close = LibraryOptions::Read(session_).Suggest(error.OptionKey());
            if (!close.empty()) {
                hints.push_back("did you mean " + close + "? (q5t option list shows the keys)");
            }
        } catch (const CallError&) {
            // A library that cannot list its keys has none to suggest.
        }
    }
    return hints;
}

std::vector<std::string> FailureHints::OpeningHints() const {
    std::vector<std::string> hints;
    const std::vector<UsbPort> ports =
        usb_.Find(UsbPorts::TableVendorId(), UsbPorts::TableProductId());
    for (const UsbPort& port : ports) {
        const std::string problem = port.node.empty() ? "" : UsbPorts::OpenProblem(port.node);
        if (!problem.empty()) {
            hints.push_back("the table's device file " + port.node + " (USB port " + port.ports +
                            ") exists but cannot be opened: " + problem);
        }
    }
    if (!hints.empty()) {
        hints.push_back("install the udev rule 70-q5table.rules (see docs/host-guide.md), then "
                        "unplug the table and plug it in again; or run q5t as a user who may "
                        "open it");
    }
    if (ports.empty() && usb_.CanList()) {
        hints.push_back("no USB device with the table's ids (" + Ids() +
                        ") is plugged in: is the table connected and switched on?");
    }
    return hints;
}

} // namespace Varneth::Tools::q5t
