// SPDX-License-Identifier: MIT
#include "Commands/DevicesCommand.h"

#include "Failures/FailureHints.h"
#include "Output/Json.h"
#include "Table/DeviceList.h"
#include "Table/RunSettings.h"
#include "Table/SimulatorControl.h"

namespace Varneth::Tools::q5t {

namespace {

bool Wanted(const DeviceList::Entry& entry, const RunSettings& settings) {
    if (settings.Device() > 0) {
        return entry.number == settings.Device();
    }
    return settings.Serial().empty() || entry.serialNumber == settings.Serial();
}

std::string Line(const DeviceList::Entry& entry, bool simulated) {
    std::string text = "table " + std::to_string(entry.number) + " (" + entry.deviceType + "): ";
    if (!entry.problem.empty()) {
        return text + "cannot be opened: " + entry.problem;
    }
    text += "serial number " + entry.serialNumber;
    if (entry.usb) {
        text += ", USB bus " + std::to_string(entry.usb->bus) + " port " + entry.usb->ports;
    } else if (simulated) {
        text += ", simulated";
    }
    return text;
}

Json EntryJson(const DeviceList::Entry& entry) {
    Json object = Json::Object();
    object.Set("number", Json::Integer(entry.number))
        .Set("device_type", Json::String(entry.deviceType))
        .Set("serial_number",
             entry.serialNumber.empty() ? Json::Null() : Json::String(entry.serialNumber));
    if (entry.usb) {
        Json usb = Json::Object();
        usb.Set("bus", Json::Integer(entry.usb->bus))
            .Set("address", Json::Integer(entry.usb->address))
            .Set("port", Json::String(entry.usb->ports));
        object.Set("usb", std::move(usb));
    } else {
        object.Set("usb", Json::Null());
    }
    object.Set("problem", entry.problem.empty() ? Json::Null() : Json::String(entry.problem));
    return object;
}

} // namespace

DevicesCommand::DevicesCommand()
    : Command(
          {"devices",
           "[--json]",
           "list the tables the library can reach",
           {{"Lists every table the library can reach, one line each, numbered as --device\n"
             "and the option Q5TDeviceType count them (table N is Q5TOstrelTable<N>), with the\n"
             "serial number of its USB converter and, on a real table, the USB bus and port it\n"
             "is plugged into. Finding them opens each table in turn (without looking for an\n"
             "instrument); one that cannot be opened is listed with the reason. On the simulated\n"
             "table, --sim-tables N gives a world of N tables. With --device or --serial only\n"
             "that table is listed.\n"
             "With --json, one object: simulated (true on the simulated table) and devices, a\n"
             "list of objects with number, device_type, serial_number (null when unknown), usb\n"
             "(bus, address, port; null when not known) and problem (null when it opened).\n",
             {}}},
           /*choosesTable=*/false}) {}

Command::Action DevicesCommand::Prepare(const CommandLine& line) const {
    line.ExpectPositionals(0, "q5t devices [--json]");
    const RunSettings settings = RunSettings::FromLine(line);
    const bool json = line.WantsJson();
    return [settings, json](CommandContext& context) {
        const bool simulated = SimulatorControl::IsAvailable(context.library);
        std::vector<DeviceList::Entry> entries;
        for (const DeviceList::Entry& entry : DeviceList(context.library, context.session).Find()) {
            if (Wanted(entry, settings)) {
                entries.push_back(entry);
            }
        }
        if (json) {
            Json list = Json::Array();
            for (const DeviceList::Entry& entry : entries) {
                list.Append(EntryJson(entry));
            }
            Json object = Json::Object();
            object.Set("simulated", Json::Bool(simulated)).Set("devices", std::move(list));
            context.console.out << object.Text() << "\n";
        } else {
            for (const DeviceList::Entry& entry : entries) {
                context.console.out << Line(entry, simulated) << "\n";
            }
        }
        if (entries.empty()) {
            context.console.err << "q5t: no table found\n";
            if (!simulated) {
                for (const std::string& hint :
                     FailureHints(context.library, context.session).OpeningHints()) {
                    context.console.err << "q5t: " << hint << "\n";
                }
            }
        }
    };
}

} // namespace Varneth::Tools::q5t
