// SPDX-License-Identifier: MIT
#include "Table/RunSettings.h"

#include "Failures/HostError.h"
#include "Output/Numbers.h"
#include "Table/DeviceList.h"
#include "Table/LibraryOptions.h"
#include "Table/SimulatorControl.h"

namespace Varneth::Tools::q5t {

RunSettings RunSettings::FromLine(const CommandLine& line) {
    RunSettings settings;
    if (line.Has("sim-tables")) {
        settings.simulatedTables_ =
            ParseCount(line.Value("sim-tables", ""), "the number of simulated tables", 1);
    }
    if (line.Has("device") && line.Has("serial")) {
        throw HostError("--device and --serial exclude each other", ExitUsage);
    }
    if (line.Has("device")) {
        settings.device_ = ParseCount(line.Value("device", ""), "the table number", 1);
        if (settings.device_ > 127) {
            throw HostError("the table number runs from 1 to 127, not " + line.Value("device", ""),
                            ExitUsage);
        }
    }
    if (line.Has("serial")) {
        settings.serial_ = line.Value("serial", "");
        if (settings.serial_.empty()) {
            throw HostError("--serial needs a serial number", ExitUsage);
        }
    }
    for (const std::string& option : line.Values("option")) {
        const std::size_t equals = option.find('=');
        if (equals == std::string::npos || equals == 0) {
            throw HostError("--option takes KEY=VALUE, not '" + option + "'", ExitUsage);
        }
        settings.options_.emplace_back(option.substr(0, equals), option.substr(equals + 1));
    }
    return settings;
}

void RunSettings::ResetWorld(HostLibrary& library) const {
    if (simulatedTables_ > 0) {
        if (!SimulatorControl::IsAvailable(library)) {
            throw HostError("--sim-tables needs the simulated-table build, not " + library.Path(),
                            ExitUsage);
        }
        // Before anything opens a table: a table open in the old world would stay there.
        SimulatorControl(library).ResetTables(simulatedTables_);
    }
}

void RunSettings::Apply(HostLibrary& library, TableSession& session, bool chooseTable) const {
    LibraryOptions keys;
    if (!options_.empty()) {
        try {
            keys = LibraryOptions::Read(session);
        } catch (const CallError&) {
            // The first setting then fails for the same reason, and says so itself.
        }
    }
    const auto before = [&keys](const std::pair<std::string, std::string>& option) {
        const LibraryOptions::Key* key = keys.Find(option.first);
        return key != nullptr && key->beforeTable;
    };
    for (const auto& option : options_) {
        if (before(option)) {
            session.SetOption(option.first, option.second);
        }
    }
    if (chooseTable) {
        DeviceList devices(library, session);
        if (device_ > 0) {
            devices.Select(device_);
        } else if (!serial_.empty()) {
            devices.SelectBySerial(serial_);
        }
    }
    for (const auto& option : options_) {
        if (!before(option)) {
            session.SetOption(option.first, option.second);
        }
    }
}

} // namespace Varneth::Tools::q5t
