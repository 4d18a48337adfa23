// SPDX-License-Identifier: MIT
#pragma once
#include "Failures/HostError.h"
#include "Table/TableSession.h"
#include "Table/UsbPorts.h"

#include <string>
#include <vector>

namespace Varneth::Tools::q5t {

/// What a user can do about a failed call, told after the library's message: what the
/// failure means where the session could tell (a dirt check failed again and again), the
/// table's travel after a position out of range, why a real table cannot be opened.
class FailureHints {
public:
    /// `usb` is where the table's USB devices are looked for.
    FailureHints(const HostLibrary& library, TableSession& session, UsbPorts usb = UsbPorts())
        : library_(library), session_(session), usb_(std::move(usb)) {}

    /// The hints for `error`, one line each, for positions in `unit`; none when there is
    /// nothing to add. Reading what a hint needs never fails.
    std::vector<std::string> For(const CallError& error, Unit unit);

    /// The hints about opening a real table: the device file that refuses to open, or that
    /// there is none. Empty when the devices open.
    std::vector<std::string> OpeningHints() const;

private:
    const HostLibrary& library_;
    TableSession& session_;
    UsbPorts usb_;
};

} // namespace Varneth::Tools::q5t
