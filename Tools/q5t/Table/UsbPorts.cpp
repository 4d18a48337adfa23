// SPDX-License-Identifier: MIT
#include "Table/UsbPorts.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace Varneth::Tools::q5t {

namespace fs = std::filesystem;

namespace {

// The first line of a small attribute file, without its line end; empty when unreadable.
std::string Attribute(const fs::path& device, const char* name) {
    std::ifstream file(device / name);
    std::string text;
    std::getline(file, text);
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// A hexadecimal or decimal attribute; -1 when it is missing or malformed.
long Number(const fs::path& device, const char* name, int base) {
    const std::string text = Attribute(device, name);
    if (text.empty()) {
        return -1;
    }
    std::size_t used = 0;
    try {
        const long value = std::stol(text, &used, base);
        return used == text.size() ? value : -1;
    } catch (const std::exception&) {
        return -1;
    }
}

std::string DeviceFile(const std::string& root, int bus, int address) {
    char name[32];
    std::snprintf(name, sizeof name, "%03d/%03d", bus, address);
    return (fs::path(root) / name).string();
}

} // namespace

unsigned UsbPorts::TableVendorId() {
    return Q5T_USB_VENDOR_ID;
}

unsigned UsbPorts::TableProductId() {
    return Q5T_USB_PRODUCT_ID;
}

UsbPorts::UsbPorts(std::string sysfsDevices, std::string deviceFiles)
    : sysfsDevices_(std::move(sysfsDevices)), deviceFiles_(std::move(deviceFiles)) {}

std::vector<UsbPort> UsbPorts::Find(unsigned vendorId, unsigned productId) const {
    std::vector<UsbPort> found;
    std::error_code error;
    for (fs::directory_iterator entry(sysfsDevices_, error), end; !error && entry != end;
         entry.increment(error)) {
        // Devices are named after their port path ("1-1.4"); interfaces ("1-1.4:1.0") and
        // root hubs ("usb1") are not devices of their own here.
        const std::string name = entry->path().filename().string();
        if (name.find(':') != std::string::npos || name.find('-') == std::string::npos) {
            continue;
        }
        const fs::path device = entry->path();
        if (Number(device, "idVendor", 16) != static_cast<long>(vendorId) ||
            Number(device, "idProduct", 16) != static_cast<long>(productId)) {
            continue;
        }
        UsbPort port;
        port.bus = static_cast<int>(Number(device, "busnum", 10));
        port.address = static_cast<int>(Number(device, "devnum", 10));
        port.ports = name;
        port.serial = Attribute(device, "serial");
        if (port.bus > 0 && port.address > 0) {
            port.node = DeviceFile(deviceFiles_, port.bus, port.address);
        }
        found.push_back(port);
    }
    std::sort(found.begin(), found.end(), [](const UsbPort& a, const UsbPort& b) {
        return a.bus != b.bus ? a.bus < b.bus : a.address < b.address;
    });
    return found;
}

bool UsbPorts::CanList() const {
    std::error_code error;
    return fs::is_directory(sysfsDevices_, error);
}

std::string UsbPorts::OpenProblem(const std::string& node) {
    errno = 0;
    std::fstream file(node, std::ios::in | std::ios::out | std::ios::binary);
    if (file.is_open()) {
        return "";
    }
    const int why = errno;
    std::error_code exists;
    if (fs::is_directory(node, exists)) {
        return "it is a folder";
    }
    return why != 0 ? std::generic_category().message(why) : "it cannot be opened";
}

} // namespace Varneth::Tools::q5t
