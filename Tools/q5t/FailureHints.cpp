// SPDX-License-Identifier: MIT
#include "FailureHints.h"

#include "Charts/Reading/TableTravel.h"
#include "Charts/Table/HostLibrary.h"
#include "FailureText.h"
#include "HostSystem.h"
#include "OptionCatalogue.h"
#include "SimulatorControl.h"

#include <cstdio>

namespace Varneth::Tools::q5t {

using Charts::TableTravel;

namespace {

std::string Ids() {
    char text[16];
    std::snprintf(text, sizeof text, "%04x:%04x", UsbPorts::TableVendorId(),
                  UsbPorts::TableProductId());
    return text;
}

} // namespace

std::vector<std::string> FailureHints::For(const CallError& error, Unit unit) {
    const std::string message = FailureText::Message(error.LastError());
    std::vector<std::string> hints;
    if (error.InstrumentSdkUnavailable()) {
        hints.push_back(HostSystem::InstrumentSdkSearch());
    }
    if (message == "Position out of range.") {
        try {
            hints.push_back("the table reaches " + TableTravel::Read(session_).Text(unit));
        } catch (const CallError&) {
            // Without its configuration block the table cannot say how far it reaches.
        }
    } else if (message == "Unable to open device" && !SimulatorControl::IsAvailable(library_)) {
        hints = OpeningHints();
    }
    if (!error.OptionKey().empty()) {
        const std::string close = OptionCatalogue::Suggest(error.OptionKey());
        if (!close.empty()) {
            hints.push_back("did you mean " + close + "? (q5t option list shows the keys)");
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
