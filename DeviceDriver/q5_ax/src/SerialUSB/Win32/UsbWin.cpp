// SPDX-License-Identifier: MIT
#include "SerialUSB/Win32/UsbWin.h"

#include "SerialUSB/UsbIoError.h"
#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/HexStringHelper.h"
#include "q5TableExceptions.h"
#include "q5table.h"

// clang-format off
#include <windows.h>
#include <setupapi.h>
#include <winusb.h>
// clang-format on

#include <memory>
#include <vector>

namespace Varneth::DeviceDriver::Q5T::LowLevel::Win32 {

using Utilities::Exceptions::MakeLocation;

namespace {

// 0 is WinUSB's "no time-out"; its own default for control requests would be 5 s.
constexpr ULONG ControlTimeout = 0;
constexpr UCHAR ControlPipe = 0x00;
constexpr UCHAR RequestTypeVendor = 2 << 5;
constexpr UCHAR DeviceToHost = 0x80;
constexpr UCHAR DeviceDescriptorType = 1;
constexpr UCHAR StringDescriptorType = 3;
constexpr const char* ClassName = "Varneth::DeviceDriver::Q5T::LowLevel::Win32::UsbWin";

constexpr unsigned HexDigit(char c) {
    const int value = Utilities::Tools::HexStringHelper::DigitValue(c);
    if (value < 0)
        throw "Q5T_USB_INTERFACE_GUID: not a hexadecimal digit";
    return unsigned(value);
}

constexpr unsigned long HexField(const char* text, int at, int digits) {
    unsigned long value = 0;
    for (int i = 0; i < digits; ++i)
        value = value * 16 + HexDigit(text[at + i]);
    return value;
}

/// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"; evaluated by the compiler, so a malformed
/// setting stops the build.
constexpr GUID ParseGuid(const char* text) {
    if (text[0] != '{' || text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-' ||
        text[37] != '}' || text[38] != '\0')
        throw "Q5T_USB_INTERFACE_GUID: expected {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
    GUID guid{};
    guid.Data1 = HexField(text, 1, 8);
    guid.Data2 = static_cast<unsigned short>(HexField(text, 10, 4));
    guid.Data3 = static_cast<unsigned short>(HexField(text, 15, 4));
    guid.Data4[0] = static_cast<unsigned char>(HexField(text, 20, 2));
    guid.Data4[1] = static_cast<unsigned char>(HexField(text, 22, 2));
    for (int i = 0; i < 6; ++i)
        guid.Data4[2 + i] = static_cast<unsigned char>(HexField(text, 25 + 2 * i, 2));
    return guid;
}

constexpr GUID InterfaceClass = ParseGuid(Q5T_USB_INTERFACE_GUID);

struct DeviceListDeleter {
    void operator()(void* list) const { SetupDiDestroyDeviceInfoList(list); }
};
using DeviceList = std::unique_ptr<void, DeviceListDeleter>;

/// The paths of the present interfaces of the class, in the system's order; false when
/// the system cannot list them at all. Listing stops at the first interface whose details
/// cannot be read.
bool DevicePaths(std::vector<std::string>& paths) {
    GUID guid = InterfaceClass;
    HDEVINFO raw =
        SetupDiGetClassDevsA(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (raw == INVALID_HANDLE_VALUE)
        return false;
    DeviceList list(raw);
    for (DWORD i = 0;; ++i) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInterfaces(raw, nullptr, &guid, i, &data))
            break;
        DWORD size = 0;
        SetupDiGetDeviceInterfaceDetailA(raw, &data, nullptr, 0, &size, nullptr);
        if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A))
            break;
        // DWORD elements give the record its alignment.
        std::vector<DWORD> storage((size + sizeof(DWORD) - 1) / sizeof(DWORD));
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(storage.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
        if (!SetupDiGetDeviceInterfaceDetailA(raw, &data, detail, size, nullptr, nullptr))
            break;
        paths.emplace_back(detail->DevicePath);
    }
    return true;
}

uint32_t LastStatus() {
    const DWORD status = GetLastError();
    // A failing call that left no code still failed.
    return status ? status : ERROR_GEN_FAILURE;
}

void Check(BOOL ok, const char* label) {
    if (!ok)
        ThrowIfUsbIoError(LastStatus(), label);
}

int64_t StatusOf(BOOL ok) {
    return ok ? 0 : LastStatus();
}

} // namespace

namespace {

[[noreturn]] void ThrowStatusOf(uint32_t status, const char* label) {
    ThrowUsbIoError(label, UsbWin::StatusText(status),
                    "Varneth::DeviceDriver::Q5T::LowLevel::Win32::ThrowIfUsbIoError");
}

} // namespace

void ThrowIfUsbIoError(uint32_t status, const char* label) {
    if (status != 0)
        ThrowStatusOf(status, label);
}

std::string UsbWin::StatusText(uint32_t status) {
    std::string text = Utilities::Tools::HexStringHelper::ToHexString(status, 8);
    for (char& c : text)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    char message[1024] = {};
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, status,
                       MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), message, sizeof message, nullptr);
    std::string meaning(message, length);
    while (!meaning.empty() &&
           (meaning.back() == '\r' || meaning.back() == '\n' || meaning.back() == ' '))
        meaning.pop_back();
    if (!meaning.empty())
        text += ": " + meaning;
    return text;
}

void UsbWin::FileCloser::operator()(void* file) const {
    CloseHandle(file);
}

void UsbWin::InterfaceFreer::operator()(void* handle) const {
    WinUsb_Free(handle);
}

UsbWin::UsbWin(uint32_t vendorId, uint32_t productId)
    : Usb(ClassName), vendorId_(vendorId), productId_(productId) {}

UsbWin::~UsbWin() = default;

void UsbWin::ThrowNotOpen(const char* label) const {
    ThrowStatusOf(ERROR_INVALID_HANDLE, label);
}

void UsbWin::ThrowStatus(Status status, const char* label) const {
    ThrowStatusOf(static_cast<uint32_t>(status), label);
}

bool UsbWin::IsTimeout(Status status) const {
    return status == ERROR_SEM_TIMEOUT;
}

size_t UsbWin::CountDevices() {
    std::vector<std::string> paths;
    if (!DevicePaths(paths))
        throw CommunicationException(Q5_MESSAGE_NO_DEVICE_LIST,
                                     MakeLocation("", OperationName("Scan"), __FILE__, __LINE__));
    return paths.size();
}

void UsbWin::OpenDevice(uint16_t deviceNumber) {
    const std::string name = OperationName("Open");
    std::vector<std::string> paths;
    if (!DevicePaths(paths))
        throw CommunicationException(Q5_MESSAGE_NO_DEVICE_LIST,
                                     MakeLocation("", name, __FILE__, __LINE__));
    if (deviceNumber >= paths.size())
        ThrowUnableToOpen();
    // WinUSB requires a handle for overlapped I/O, even for its synchronous calls.
    HANDLE file = CreateFileA(paths[deviceNumber].c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        CommunicationException failure(Q5_MESSAGE_UNABLE_TO_OPEN_DEVICE,
                                       MakeLocation("", name, __FILE__, __LINE__));
        // Keep why (held by another program, driver missing) for whoever reads the trace.
        failure.SetCause(Utilities::Exceptions::Cause(typeid(CommunicationException), {},
                                                      StatusText(LastStatus())));
        throw failure;
    }
    file_.reset(file);

    // WinUSB has already selected the device's configuration; initialising takes its first
    // interface, so unconfiguring and setting the configuration are one step here.
    WINUSB_INTERFACE_HANDLE handle = nullptr;
    Check(WinUsb_Initialize(file_.get(), &handle), "SetConfiguration");
    interface_.reset(handle);
    USB_INTERFACE_DESCRIPTOR setting{};
    Check(WinUsb_QueryInterfaceSettings(handle, 0, &setting), "SetConfiguration");

    ULONG control = ControlTimeout;
    Check(
        WinUsb_SetPipePolicy(handle, ControlPipe, PIPE_TRANSFER_TIMEOUT, sizeof control, &control),
        "GetDeviceParameters");

    BindPipe(EndpointOut, setting.bNumEndpoints, "Bind(out)");
    BindPipe(EndpointIn, setting.bNumEndpoints, "Bind(in)");
    Check(WinUsb_ResetPipe(handle, EndpointOut), "Reset(out)");
    Check(WinUsb_ResetPipe(handle, EndpointIn), "Reset(in)");
}

void UsbWin::BindPipe(uint8_t endpoint, uint8_t endpointCount, const char* label) {
    bool found = false;
    for (UCHAR i = 0; i < endpointCount && !found; ++i) {
        WINUSB_PIPE_INFORMATION pipe{};
        Check(WinUsb_QueryPipe(interface_.get(), 0, i, &pipe), label);
        found = pipe.PipeId == endpoint && pipe.PipeType == UsbdPipeTypeBulk;
    }
    if (!found)
        ThrowIfUsbIoError(ERROR_NOT_FOUND, label);
    ULONG timeout = TransferTimeoutMs;
    Check(WinUsb_SetPipePolicy(interface_.get(), endpoint, PIPE_TRANSFER_TIMEOUT, sizeof timeout,
                               &timeout),
          label);
}

void UsbWin::ReleaseDevice() noexcept {
    interface_.reset();
    file_.reset();
}

Usb::Status UsbWin::ControlTransfer(bool deviceToHost, uint8_t request, uint16_t value,
                                    uint16_t index, uint8_t* data, uint16_t length) {
    WINUSB_SETUP_PACKET setup{};
    setup.RequestType = RequestTypeVendor | (deviceToHost ? DeviceToHost : 0);
    setup.Request = request;
    setup.Value = value;
    setup.Index = index;
    setup.Length = length;
    ULONG moved = 0;
    return StatusOf(
        WinUsb_ControlTransfer(interface_.get(), setup, data, setup.Length, &moved, nullptr));
}

Usb::Status UsbWin::BulkIn(uint8_t* buffer, uint32_t capacity, uint32_t& received) {
    ULONG moved = 0;
    const Status status =
        StatusOf(WinUsb_ReadPipe(interface_.get(), EndpointIn, buffer, capacity, &moved, nullptr));
    received = moved;
    return status;
}

Usb::Status UsbWin::BulkOut(const uint8_t* buffer, uint32_t length) {
    ULONG sent = 0;
    // WinUSB does not write through the buffer of an outgoing transfer.
    return StatusOf(WinUsb_WritePipe(interface_.get(), EndpointOut, const_cast<uint8_t*>(buffer),
                                     length, &sent, nullptr));
}

int32_t UsbWin::AbortTarget(int16_t which) {
    if (!interface_)
        return ERROR_INVALID_HANDLE;
    if (which == 0)
        return 0;
    const UCHAR pipe = which == 1 ? EndpointIn : EndpointOut;
    return WinUsb_AbortPipe(interface_.get(), pipe) ? 0 : static_cast<int32_t>(LastStatus());
}

std::string UsbWin::SerialNumberText() {
    void* handle = interface_.get();
    UCHAR device[18] = {};
    ULONG got = 0;
    Check(WinUsb_GetDescriptor(handle, DeviceDescriptorType, 0, 0, device, sizeof device, &got),
          "GetDeviceDescriptor");
    const UCHAR serialIndex = got > 16 ? device[16] : 0;
    if (serialIndex == 0)
        return std::string();
    UCHAR descriptor[516] = {};
    // Language 0: the converter has one language and ignores the id.
    Check(WinUsb_GetDescriptor(handle, StringDescriptorType, serialIndex, 0, descriptor,
                               sizeof descriptor, &got),
          "GetStringDescriptor");
    return StringDescriptorText(descriptor, got);
}

bool UsbWin::DeviceOpen() const {
    return file_ != nullptr;
}

} // namespace Varneth::DeviceDriver::Q5T::LowLevel::Win32
