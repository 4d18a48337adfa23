// SPDX-License-Identifier: MIT
#pragma once
#include "Table/TableSession.h"
#include "Table/UsbPorts.h"

#include <optional>
#include <string>
#include <vector>

namespace Varneth::Tools::q5t {

class HostLibrary;

/// The tables the library can reach, found the way the library counts them for
/// "Q5TDeviceType": table N is "Q5TOstrelTable" followed by N. Finding them opens each
/// table in turn, without looking for an instrument in its head.
class DeviceList {
public:
    struct Entry {
        int number = 0;             ///< N of "Q5TOstrelTable<N>", from 1
        std::string deviceType;     ///< "Q5TOstrelTable<N>"
        std::string serialNumber;   ///< of the table's USB converter; empty when unknown
        std::string problem;        ///< why the table could not be opened; empty when it was
        std::optional<UsbPort> usb; ///< where a real table is plugged in, when the system says
    };

    /// The value of "Q5TDeviceType" that selects table `number`.
    static std::string DeviceType(int number);

    DeviceList(HostLibrary& library, TableSession& session)
        : library_(library), session_(session) {}

    /// Every table, in the library's order. On the simulated build the world's tables; on
    /// a real one, up to the first number the library finds no device for.
    std::vector<Entry> Find();
    /// Selects the table whose converter has `serialNumber` and returns its number. Throws
    /// HostError (ExitTableFailure) naming the serial numbers found when none has it.
    int SelectBySerial(const std::string& serialNumber);
    /// Selects table `number` (through "Q5TDeviceType"); a failure throws CallError.
    void Select(int number);

private:
    HostLibrary& library_;
    TableSession& session_;
};

} // namespace Varneth::Tools::q5t
