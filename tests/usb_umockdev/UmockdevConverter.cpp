// SPDX-License-Identifier: MIT
#include "UmockdevConverter.h"

#include <umockdev.h>

#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace q5test {

namespace {

constexpr const char* DeviceNode = "/dev/bus/usb/001/001";
constexpr uint32_t BulkTimeoutMs = 1000;

int ErrnoOf(q5sim::UsbStatus status) {
    switch (status) {
    case q5sim::UsbStatus::Ok:
        return 0;
    case q5sim::UsbStatus::NoDevice:
        return ENODEV;
    case q5sim::UsbStatus::Pipe:
        return EPIPE;
    case q5sim::UsbStatus::Busy:
        return EBUSY;
    case q5sim::UsbStatus::Timeout:
        return ETIMEDOUT;
    case q5sim::UsbStatus::Overflow:
        return EOVERFLOW;
    case q5sim::UsbStatus::NotFound:
        return ENOENT;
    }
    return EIO;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        s.push_back(digits[b >> 4]);
        s.push_back(digits[b & 15]);
    }
    return s;
}

std::string Hex4(uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", v);
    return text;
}

struct DataRef {
    UMockdevIoctlData* data = nullptr;
    explicit DataRef(UMockdevIoctlData* d = nullptr) : data(d) {}
    DataRef(const DataRef&) = delete;
    DataRef& operator=(const DataRef&) = delete;
    DataRef(DataRef&& o) noexcept : data(o.data) { o.data = nullptr; }
    DataRef& operator=(DataRef&& o) noexcept {
        std::swap(data, o.data);
        return *this;
    }
    ~DataRef() {
        if (data)
            umockdev_ioctl_data_unref(data);
    }
};

} // namespace

// One submitted URB: the client's URB and buffer as umockdev resolved them at submission
// (client memory is reachable only while that client's ioctl is handled), and its result.
struct PendingUrb {
    DataRef urb;
    DataRef buffer;
    std::vector<uint8_t> result;
    int status = 0;
    int actualLength = 0;
    bool complete = false;
    bool discarded = false;
};

struct UmockdevConverter::State {
    q5sim::Converter& converter;
    UMockdevTestbed* testbed = nullptr;
    UMockdevIoctlBase* handler = nullptr;

    mutable std::mutex mutex;
    bool driverBound = true;
    bool unplugDuringBulkIn = false;
    std::vector<ControlSetup> controls;
    int bulkInUrbs = 0;
    int emptyReaps = 0;
    std::list<PendingUrb> urbs;

    q5sim::SimClock* deviceClock = nullptr;
    std::chrono::steady_clock::time_point lastRequestEnd;

    explicit State(q5sim::Converter& c) : converter(c) {}

    gboolean HandleRequest(UMockdevIoctlClient* client);

    gboolean Handle(UMockdevIoctlClient* client);
    void Submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void Reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void Discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void Usbfs(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
};

namespace {

void Complete(UMockdevIoctlClient* client, int error) {
    umockdev_ioctl_client_complete(client, error ? -1 : 0, error);
}

void Complete(UMockdevIoctlClient* client, q5sim::UsbStatus status) {
    Complete(client, ErrnoOf(status));
}

template <class T>
DataRef Resolve(UMockdevIoctlData* arg) {
    GError* error = nullptr;
    UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, sizeof(T), &error);
    if (error)
        g_error_free(error);
    return DataRef(d);
}

gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    return static_cast<UmockdevConverter::State*>(self)->Handle(client);
}

} // namespace

gboolean UmockdevConverter::State::Handle(UMockdevIoctlClient* client) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!deviceClock)
        return HandleRequest(client);
    // Only the time outside requests: what the device does inside them it already charges
    // to its clock, and the pause of an empty reap is the handler's own.
    const auto away = std::chrono::steady_clock::now() - lastRequestEnd;
    deviceClock->AdvanceUs(
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(away).count()));
    const gboolean handled = HandleRequest(client);
    lastRequestEnd = std::chrono::steady_clock::now();
    return handled;
}

gboolean UmockdevConverter::State::HandleRequest(UMockdevIoctlClient* client) {
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    // A device pulled out answers nothing but that it is gone; what it completed before
    // can still be reaped, as usbfs allows.
    const bool reap = request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY;
    if (converter.IsUnplugged() && !reap && request != USBDEVFS_DISCARDURB) {
        Complete(client, ENODEV);
        return TRUE;
    }
    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        DataRef caps = Resolve<uint32_t>(arg);
        // No packet size limit and scatter-gather: a bulk-in of the whole cache is one URB.
        *reinterpret_cast<uint32_t*>(caps.data->data) =
            USBDEVFS_CAP_BULK_SCATTER_GATHER | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
        Complete(client, 0);
        return TRUE;
    }
    case USBDEVFS_GETDRIVER: {
        DataRef d = Resolve<usbdevfs_getdriver>(arg);
        auto* getdriver = reinterpret_cast<usbdevfs_getdriver*>(d.data->data);
        if (getdriver->interface != 0 || !driverBound) {
            Complete(client, ENODATA);
            return TRUE;
        }
        std::strcpy(getdriver->driver, "ftdi_sio");
        Complete(client, 0);
        return TRUE;
    }
    case USBDEVFS_DISCONNECT_CLAIM: {
        DataRef d = Resolve<usbdevfs_disconnect_claim>(arg);
        const auto* claim = reinterpret_cast<const usbdevfs_disconnect_claim*>(d.data->data);
        if (claim->interface != 0) {
            Complete(client, EINVAL);
            return TRUE;
        }
        const q5sim::UsbStatus status = converter.ClaimInterface(0);
        if (status == q5sim::UsbStatus::Ok)
            driverBound = false;
        Complete(client, status);
        return TRUE;
    }
    case USBDEVFS_IOCTL:
        Usbfs(client, arg);
        return TRUE;
    case USBDEVFS_SETCONFIGURATION: {
        DataRef d = Resolve<int>(arg);
        Complete(client, converter.SetConfiguration(*reinterpret_cast<int*>(d.data->data)));
        return TRUE;
    }
    case USBDEVFS_CLAIMINTERFACE: {
        DataRef d = Resolve<unsigned>(arg);
        const unsigned interface = *reinterpret_cast<unsigned*>(d.data->data);
        // usbfs refuses while the kernel's driver holds the interface.
        if (interface == 0 && driverBound) {
            Complete(client, EBUSY);
            return TRUE;
        }
        Complete(client, converter.ClaimInterface(static_cast<int>(interface)));
        return TRUE;
    }
    case USBDEVFS_RELEASEINTERFACE: {
        DataRef d = Resolve<unsigned>(arg);
        Complete(client, converter.ReleaseInterface(
                             static_cast<int>(*reinterpret_cast<unsigned*>(d.data->data))));
        return TRUE;
    }
    case USBDEVFS_CLEAR_HALT: {
        DataRef d = Resolve<unsigned>(arg);
        Complete(client, converter.ClearHalt(
                             static_cast<uint8_t>(*reinterpret_cast<unsigned*>(d.data->data))));
        return TRUE;
    }
    case USBDEVFS_SUBMITURB:
        Submit(client, arg);
        return TRUE;
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY:
        Reap(client, arg);
        return TRUE;
    case USBDEVFS_DISCARDURB:
        Discard(client, arg);
        return TRUE;
    default:
        // Anything else libusb might ask is an ioctl this device file does not know.
        Complete(client, ENOTTY);
        return TRUE;
    }
}

void UmockdevConverter::State::Usbfs(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    DataRef d = Resolve<usbdevfs_ioctl>(arg);
    const auto* command = reinterpret_cast<const usbdevfs_ioctl*>(d.data->data);
    if (command->ifno != 0) {
        Complete(client, EINVAL);
        return;
    }
    if (command->ioctl_code == static_cast<int>(USBDEVFS_CONNECT)) {
        // The kernel's driver takes the interface back once no one holds it.
        if (converter.IsClaimed()) {
            Complete(client, EBUSY);
            return;
        }
        driverBound = true;
        Complete(client, 0);
        return;
    }
    if (command->ioctl_code == static_cast<int>(USBDEVFS_DISCONNECT)) {
        if (!driverBound) {
            Complete(client, ENODATA);
            return;
        }
        driverBound = false;
        Complete(client, 0);
        return;
    }
    Complete(client, ENOTTY);
}

void UmockdevConverter::State::Submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    GError* error = nullptr;
    PendingUrb urb;
    urb.urb = DataRef(umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), &error));
    if (error) {
        g_error_free(error);
        Complete(client, EFAULT);
        return;
    }
    const auto* u = reinterpret_cast<const usbdevfs_urb*>(urb.urb.data->data);
    urb.buffer = DataRef(umockdev_ioctl_data_resolve(
        urb.urb.data, G_STRUCT_OFFSET(usbdevfs_urb, buffer), u->buffer_length, &error));
    if (error) {
        g_error_free(error);
        Complete(client, EFAULT);
        return;
    }
    uint8_t* buffer = urb.buffer.data->data;
    const uint32_t length = static_cast<uint32_t>(u->buffer_length);
    q5sim::UsbStatus status = q5sim::UsbStatus::Ok;
    uint32_t moved = 0;

    if (u->type == USBDEVFS_URB_TYPE_CONTROL) {
        if (length < 8) {
            Complete(client, EINVAL);
            return;
        }
        // The buffer starts with the setup packet; the data stage follows it.
        const ControlSetup setup{buffer[0], buffer[1], uint16_t(buffer[2] | buffer[3] << 8),
                                 uint16_t(buffer[4] | buffer[5] << 8),
                                 uint16_t(buffer[6] | buffer[7] << 8)};
        controls.push_back(setup);
        status = converter.Control(setup.requestType, setup.request, setup.value, setup.index,
                                   setup.length ? buffer + 8 : nullptr, setup.length, moved);
        urb.result.assign(buffer, buffer + length);
    } else if (u->type == USBDEVFS_URB_TYPE_BULK && u->endpoint == 0x02) {
        status = converter.BulkOut(buffer, length, moved);
    } else if (u->type == USBDEVFS_URB_TYPE_BULK && u->endpoint == 0x81) {
        ++bulkInUrbs;
        urb.result.assign(length, 0);
        if (unplugDuringBulkIn) {
            // Taken, and then the device goes away: the kernel kills the URB in flight.
            unplugDuringBulkIn = false;
            converter.SetUnplugged(true);
            urb.result.clear();
            urb.status = -ESHUTDOWN;
            urb.complete = true;
            urbs.push_back(std::move(urb));
            Complete(client, 0);
            return;
        }
        status = converter.BulkIn(urb.result.data(), length, moved, BulkTimeoutMs);
    } else {
        Complete(client, EINVAL);
        return;
    }

    if (status == q5sim::UsbStatus::NoDevice || status == q5sim::UsbStatus::NotFound) {
        Complete(client, status);
        return;
    }
    urb.actualLength = static_cast<int>(moved);
    // A bulk-in that timed out stays in flight with what it received, as on the bus, until
    // libusb gives up and discards it.
    urb.complete = status != q5sim::UsbStatus::Timeout;
    urb.status = -ErrnoOf(status);
    urbs.push_back(std::move(urb));
    Complete(client, 0);
}

void UmockdevConverter::State::Reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    auto ready = urbs.begin();
    while (ready != urbs.end() && !ready->complete && !ready->discarded)
        ++ready;
    if (ready == urbs.end()) {
        ++emptyReaps;
        // The device node is a plain file, so libusb's poll() always wakes: pace its loop.
        g_usleep(1000);
        Complete(client, converter.IsUnplugged() ? ENODEV : EAGAIN);
        return;
    }
    auto* u = reinterpret_cast<usbdevfs_urb*>(ready->urb.data->data);
    if (ready->discarded)
        ready->status = -ENOENT;
    u->status = ready->status;
    u->actual_length = ready->actualLength;
    // A control URB's buffer holds the setup too; its actual length counts the data only.
    if (!ready->result.empty())
        std::memcpy(ready->buffer.data->data, ready->result.data(), ready->result.size());
    DataRef pointer = Resolve<gpointer>(arg);
    umockdev_ioctl_data_set_ptr(pointer.data, 0, ready->urb.data);
    urbs.erase(ready);
    Complete(client, 0);
}

void UmockdevConverter::State::Discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    const gulong address = *reinterpret_cast<const gulong*>(arg->data);
    for (PendingUrb& urb : urbs) {
        if (urb.urb.data->client_addr == address && !urb.complete && !urb.discarded) {
            urb.discarded = true;
            Complete(client, 0);
            return;
        }
    }
    Complete(client, EINVAL);
}

UmockdevConverter::UmockdevConverter(q5sim::Converter& converter, q5sim::SimClock* deviceClock)
    : state_(std::make_unique<State>(converter)) {
    State& s = *state_;
    s.deviceClock = deviceClock;
    s.lastRequestEnd = std::chrono::steady_clock::now();
    s.testbed = umockdev_testbed_new();
    s.handler = umockdev_ioctl_base_new();
    g_signal_connect(s.handler, "handle-ioctl", G_CALLBACK(OnIoctl), state_.get());
    GError* error = nullptr;
    // The handler first, so that the node answers from the moment it exists.
    if (!umockdev_testbed_attach_ioctl(s.testbed, DeviceNode, s.handler, &error))
        throw std::runtime_error(std::string("attach_ioctl: ") + error->message);
    const std::string record = "P: /devices/usb1\n"
                               "N: bus/usb/001/001\n"
                               "E: SUBSYSTEM=usb\n"
                               "E: DEVTYPE=usb_device\n"
                               "E: DEVNAME=/dev/bus/usb/001/001\n"
                               "E: BUSNUM=001\n"
                               "E: DEVNUM=001\n"
                               "A: idVendor=" +
                               Hex4(converter.VendorId()) +
                               "\\n\n"
                               "A: idProduct=" +
                               Hex4(converter.ProductId()) +
                               "\\n\n"
                               "A: busnum=1\\n\n"
                               "A: devnum=1\\n\n"
                               "A: speed=12\\n\n"
                               "A: bConfigurationValue=1\\n\n"
                               "A: bNumConfigurations=1\\n\n"
                               "H: descriptors=" +
                               Hex(converter.Descriptors()) + "\n";
    if (!umockdev_testbed_add_from_string(s.testbed, record.c_str(), &error))
        throw std::runtime_error(std::string("add_from_string: ") + error->message);
}

UmockdevConverter::~UmockdevConverter() {
    State& s = *state_;
    umockdev_testbed_detach_ioctl(s.testbed, DeviceNode, nullptr);
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.urbs.clear();
    }
    g_object_unref(s.handler);
    g_object_unref(s.testbed);
}

bool UmockdevConverter::KernelDriverBound() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->driverBound;
}

std::vector<UmockdevConverter::ControlSetup> UmockdevConverter::Controls() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->controls;
}

int UmockdevConverter::BulkInUrbs() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->bulkInUrbs;
}

int UmockdevConverter::EmptyReaps() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->emptyReaps;
}

void UmockdevConverter::UnplugDuringNextBulkIn() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->unplugDuringBulkIn = true;
}

bool UmockdevConverter::InMockEnvironment() {
    // umockdev_in_mock_environment() reports false under umockdev-wrapper in this version;
    // the preload list is what the wrapper sets.
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "libumockdev-preload");
}

} // namespace q5test
