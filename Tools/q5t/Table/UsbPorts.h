// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <vector>

namespace Varneth::Tools::q5t {

/// One USB device as the system describes it: where it is plugged in and its device file.
struct UsbPort {
    int bus = 0;        ///< USB bus number
    int address = 0;    ///< device number on that bus
    std::string ports;  ///< the port path from the root hub, "1-1.4"
    std::string serial; ///< the serial number string, empty when it has none
    std::string node;   ///< the device file, "/dev/bus/usb/001/004"
};

/// The USB devices of one vendor and product id, read from the system's device tree
/// (Linux's sysfs; elsewhere nothing is found). q5t reads it only to tell the user where a
/// table is plugged in and why it cannot be opened: the library finds and opens the table
/// itself.
class UsbPorts {
public:
    /// The table's converter ids, as the build configured the library.
    static unsigned TableVendorId();
    static unsigned TableProductId();

    /// `sysfsDevices` lists the USB devices ("/sys/bus/usb/devices"), `deviceFiles` holds
    /// their files ("/dev/bus/usb"); tests point them at a tree of their own.
    explicit UsbPorts(std::string sysfsDevices = "/sys/bus/usb/devices",
                      std::string deviceFiles = "/dev/bus/usb");

    /// Every device with the ids, ordered by bus and device number.
    std::vector<UsbPort> Find(unsigned vendorId, unsigned productId) const;

    /// Whether the system's device tree can be read here at all.
    bool CanList() const;

    /// Why the device file cannot be opened for reading and writing, in the system's words;
    /// empty when it can.
    static std::string OpenProblem(const std::string& node);

private:
    std::string sysfsDevices_;
    std::string deviceFiles_;
};

} // namespace Varneth::Tools::q5t
