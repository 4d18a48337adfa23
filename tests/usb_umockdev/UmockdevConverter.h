// SPDX-License-Identifier: MIT
#pragma once
// The kernel's USB device file of a simulated converter, for libusb running under
// umockdev: a testbed with one device record whose ioctl handler answers the usbfs
// requests libusb makes (capabilities, kernel driver detach and re-attach, configuration,
// interface claims, halts, control and bulk URBs, reaping, discarding) from a
// q5sim::Converter, whatever peer sits behind that converter.
//
// The handler runs on umockdev's own thread while the test's thread waits inside libusb;
// the test touches the converter only between library calls.
#include "Converter.h"
#include "SimClock.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace q5test {

class UmockdevConverter {
public:
    struct ControlSetup {
        uint8_t requestType;
        uint8_t request;
        uint16_t value;
        uint16_t index;
        uint16_t length;
        bool operator==(const ControlSetup& o) const {
            return requestType == o.requestType && request == o.request && value == o.value &&
                   index == o.index && length == o.length;
        }
    };

    /// Creates the testbed and the device record; the testbed must exist before libusb
    /// creates its context. With `deviceClock` the device also ages while the host is away
    /// from it: the real time between the end of one request and the start of the next
    /// passes on that clock too, so a host that really sleeps finds the peer as far along
    /// as hardware would be.
    explicit UmockdevConverter(q5sim::Converter& converter, q5sim::SimClock* deviceClock = nullptr);
    ~UmockdevConverter();
    UmockdevConverter(const UmockdevConverter&) = delete;
    UmockdevConverter& operator=(const UmockdevConverter&) = delete;

    /// The kernel's serial driver holds interface 0 (as after plugging in).
    bool KernelDriverBound() const;
    /// Every control transfer that reached the device, in order.
    std::vector<ControlSetup> Controls() const;
    /// Bulk-in URBs submitted so far.
    int BulkInUrbs() const;
    /// Ioctls answered with EAGAIN: libusb polling for a URB that has not completed.
    int EmptyReaps() const;
    /// The next bulk-in URB is taken, and then the device is pulled out under it; it stays
    /// out until the converter is plugged in again.
    void UnplugDuringNextBulkIn();

    /// Whether the test runs with umockdev's preload library (under umockdev-wrapper).
    static bool InMockEnvironment();

    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace q5test
