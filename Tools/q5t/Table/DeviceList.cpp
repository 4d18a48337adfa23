// SPDX-License-Identifier: MIT
#include "Table/DeviceList.h"

#include "Charts/Table/HostLibrary.h"
#include "Failures/FailureText.h"
#include "Failures/HostError.h"
#include "Table/SimulatorControl.h"
#include "q5table.h"

#include <cstdlib>

namespace Varneth::Tools::q5t {

namespace {

// "Q5TDeviceType" takes 1 to 127.
constexpr int MostTables = 127;

// The library reports a table number past the last present device as "Unable to open
// device" (or no device list at all) with no cause; a device that is there but refuses to
// open carries the system's reason as the cause.
bool NoSuchDevice(const CallError& error) {
    const std::string message = FailureText::FirstLine(error.LastError());
    return (message == Q5_MESSAGE_UNABLE_TO_OPEN_DEVICE || message == Q5_MESSAGE_NO_DEVICE_LIST ||
            message == Q5_MESSAGE_NO_DEVICE_CONNECTED) &&
           error.Extended().find("caused by:") == std::string::npos;
}

bool SameSerial(const std::string& a, const std::string& b) {
    // The library reads the converter's serial number as a number; sysfs has the text.
    char* endA = nullptr;
    char* endB = nullptr;
    const unsigned long long numberA = std::strtoull(a.c_str(), &endA, 10);
    const unsigned long long numberB = std::strtoull(b.c_str(), &endB, 10);
    if (a.empty() || b.empty() || *endA != '\0' || *endB != '\0') {
        return a == b;
    }
    return numberA == numberB;
}

// Restores the usable-without-instrument flag on every path.
class WithoutInstrument {
public:
    explicit WithoutInstrument(TableSession& session)
        : session_(session), previous_(session.GetOption("Q5TUseableWithoutQ5")) {
        session_.SetOption("Q5TUseableWithoutQ5", "yes");
    }
    ~WithoutInstrument() {
        try {
            session_.SetOption("Q5TUseableWithoutQ5", previous_);
        } catch (const CallError&) {
            // Setting the flag touches nothing that can fail; nothing to add to a failure.
        }
    }
    WithoutInstrument(const WithoutInstrument&) = delete;
    WithoutInstrument& operator=(const WithoutInstrument&) = delete;

private:
    TableSession& session_;
    std::string previous_;
};

} // namespace

std::string DeviceList::DeviceType(int number) {
    return "Q5TOstrelTable" + std::to_string(number);
}

std::vector<DeviceList::Entry> DeviceList::Find() {
    const bool simulated = SimulatorControl::IsAvailable(library_);
    const int limit = simulated ? SimulatorControl(library_).TableCount() : MostTables;
    const std::vector<UsbPort> ports =
        simulated ? std::vector<UsbPort>()
                  : UsbPorts().Find(UsbPorts::TableVendorId(), UsbPorts::TableProductId());

    std::vector<Entry> entries;
    WithoutInstrument flag(session_);
    for (int number = 1; number <= limit; ++number) {
        Entry entry;
        entry.number = number;
        entry.deviceType = DeviceType(number);
        try {
            Select(number);
            entry.serialNumber = session_.GetOption("Q5TSerialNumber");
        } catch (const CallError& error) {
            if (!simulated && NoSuchDevice(error)) {
                break;
            }
            entry.problem = FailureText::Message(error.LastError());
        }
        for (const UsbPort& port : ports) {
            if (!entry.serialNumber.empty() && SameSerial(port.serial, entry.serialNumber)) {
                entry.usb = port;
            }
        }
        entries.push_back(entry);
    }
    return entries;
}

int DeviceList::SelectBySerial(const std::string& serialNumber) {
    std::vector<Entry> entries = Find();
    std::string found;
    for (const Entry& entry : entries) {
        if (!entry.serialNumber.empty() && SameSerial(entry.serialNumber, serialNumber)) {
            // Opened again with the instrument search the list left out.
            Select(entry.number);
            return entry.number;
        }
        if (!entry.serialNumber.empty()) {
            found += (found.empty() ? "" : ", ") + entry.serialNumber;
        }
    }
    throw HostError("no table has the serial number " + serialNumber +
                        (found.empty() ? " (no table found)" : " (found: " + found + ")"),
                    ExitTableFailure);
}

void DeviceList::Select(int number) {
    session_.SetOption("Q5TDeviceType", DeviceType(number));
}

} // namespace Varneth::Tools::q5t
