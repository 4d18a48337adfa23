#include "SerialUSB/Win32/UsbWin.h"

#include "SerialUSB/UsbIoError.h"
#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/HexStringHelper.h"
#include "q5TableExceptions.h"

// clang-format off
#include <windows.h>
#include <setupapi.h>
#include <winusb.h>
// clang-format on

#include <memory>
#include <vector>

namespace Varneth::DeviceDriver::Q5T::LowLevel::Win32 {

namespace {

constexpr ULONG TransferTimeoutMs = 1000;
// 0 is WinUSB's "no time-out"; its own default for control requests would be 5 s.
constexpr ULONG ControlTimeout = 0;
constexpr UCHAR ControlPipe = 0x00;
constexpr UCHAR EndpointOut = 0x02;
constexpr UCHAR EndpointIn = 0x81;
constexpr UCHAR RequestTypeVendor = 2 << 5;
constexpr UCHAR DeviceToHost = 0x80;
constexpr UCHAR DeviceDescriptorType = 1;
constexpr UCHAR StringDescriptorType = 3;

constexpr unsigned HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return unsigned(c - '0');
    if (c >= 'a' && c <= 'f')
        return unsigned(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return unsigned(c - 'A' + 10);
    throw "Q5T_USB_INTERFACE_GUID: not a hexadecimal digit";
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

} // namespace

void ThrowIfUsbIoError(uint32_t status, const char* label) {
    if (status == 0)
        return;
    ThrowUsbIoError(label, UsbWin::StatusText(status),
                    "Varneth::DeviceDriver::Q5T::LowLevel::Win32::ThrowIfUsbIoError");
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

UsbWin::UsbWin(uint32_t vendorId, uint32_t productId)
    : vendorId_(vendorId), productId_(productId) {}

UsbWin::~UsbWin() {
    Release();
}

void* UsbWin::Interface(const char* label) const {
    if (!interface_)
        ThrowIfUsbIoError(ERROR_INVALID_HANDLE, label);
    return interface_;
}

void UsbWin::Scan(uint16_t& count) {
    Q5_TRY
    const char* name = "Varneth::DeviceDriver::Q5T::LowLevel::Win32::UsbWin::Scan";
    std::vector<std::string> paths;
    if (!DevicePaths(paths))
        throw CommunicationException("Unable to create device list", Q5_HERE(name));
    if (paths.empty())
        throw CommunicationException("No device connected.", Q5_HERE(name));
    count = static_cast<uint16_t>(std::min<size_t>(paths.size(), UINT16_MAX));
    Q5_CATCH("Varneth::DeviceDriver::Q5T::LowLevel::Win32::UsbWin::Scan")
}

void UsbWin::Open(uint16_t deviceNumber) {
    Q5_TRY
    if (file_)
        throw CommunicationException(
            "Unable to open device",
            Q5_HERE("Varneth::DeviceDriver::Q5T::LowLevel::Win32::UsbWin::Open"));
    try {
        OpenSequence(deviceNumber);
    } catch (...) {
        // A half-open device would refuse the next Open.
        Release();
        throw;
    }
    Q5_CATCH("Varneth::DeviceDriver::Q5T::LowLevel::Win32::UsbWin::Open")
}

void UsbWin::OpenSequence(uint16_t deviceNumber) {
    const char* name = "Varneth::DeviceDriver::Q5T::LowLevel::Win32::UsbWin::Open";
    std::vector<std::string> paths;
    if (!DevicePaths(paths))
        throw CommunicationException("Unable to create device list", Q5_HERE(name));
    if (deviceNumber >= paths.size())
        throw CommunicationException("Unable to open device", Q5_HERE(name));
    // WinUSB requires a handle for overlapped I/O, even for its synchronous calls.
    HANDLE file = CreateFileA(paths[deviceNumber].c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        CommunicationException failure("Unable to open device", Q5_HERE(name));
        // Keep why (held by another program, driver missing) for whoever reads the trace.
        failure.SetCause(Utilities::Exceptions::Cause(typeid(CommunicationException), {},
                                                      StatusText(LastStatus())));
        throw failure;
    }
    file_ = file;

    // WinUSB has already selected the device's configuration; initialising takes its first
    // interface, so unconfiguring and setting the configuration are one step here.
    WINUSB_INTERFACE_HANDLE handle = nullptr;
    Check(WinUsb_Initialize(file_, &handle), "SetConfiguration");
    interface_ = handle;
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
        Check(WinUsb_QueryPipe(interface_, 0, i, &pipe), label);
        found = pipe.PipeId == endpoint && pipe.PipeType == UsbdPipeTypeBulk;
    }
    if (!found)
        ThrowIfUsbIoError(ERROR_NOT_FOUND, label);
    ULONG timeout = TransferTimeoutMs;
    Check(
        WinUsb_SetPipePolicy(interface_, endpoint, PIPE_TRANSFER_TIMEOUT, sizeof timeout, &timeout),
        label);
}

void UsbWin::Release() {
    if (interface_)
        WinUsb_Free(interface_);
    interface_ = nullptr;
    if (file_)
        CloseHandle(file_);
    file_ = nullptr;
}

void UsbWin::Close() {
    Q5_TRY
    for (int16_t which : {0, 1, 2})
        Abort(which);
    Release();
    Q5_CATCH("Varneth::DeviceDriver::Q5T::LowLevel::Win32::UsbWin::Close")
}

void UsbWin::DeviceIo(uint8_t request, uint16_t value, uint16_t index, bool deviceToHost,
                      uint8_t* data, int16_t length) {
    Q5_TRY
    const char* label = deviceToHost ? "ClassOrVendorInRequest" : "ClassOrVendorOutRequest";
    WINUSB_SETUP_PACKET setup{};
    setup.RequestType = RequestTypeVendor | (deviceToHost ? DeviceToHost : 0);
    setup.Request = request;
    setup.Value = value;
    setup.Index = index;
    setup.Length = length > 0 ? static_cast<USHORT>(length) : 0;
    ULONG moved = 0;
    Check(WinUsb_ControlTransfer(Interface(label), setup, setup.Length ? data : nullptr,
                                 setup.Length, &moved, nullptr),
          label);
    Q5_CATCH("Varneth::DeviceDriver::Q5T::LowLevel::Win32::UsbWin::DeviceIo")
}

void UsbWin::DeviceIoSpecial(uint32_t, uint8_t request, uint16_t value, uint16_t index,
                             bool deviceToHost, uint8_t* data, int16_t length) {
    Q5_TRY
    DeviceIo(request, value, index, deviceToHost, data, length);
    Q5_CATCH("Varneth::DeviceDriver::Q5T::LowLevel::Win32::UsbWin::DeviceIoSpecial")
}

void UsbWin::Read(uint32_t, uint8_t* buffer, uint32_t& length) {
    Q5_TRY
    const ULONG capacity = length;
    length = 0;
    void* handle = Interface("ReadSync");
    ULONG received = 0;
    if (!WinUsb_ReadPipe(handle, EndpointIn, buffer, capacity, &received, nullptr)) {
        const uint32_t status = LastStatus();
        // Bytes that came before the time-out are the device's answer, not a failure.
        if (status != ERROR_SEM_TIMEOUT || received == 0)
            ThrowIfUsbIoError(status, "ReadSync");
    }
    length = received;
    Q5_CATCH("Varneth::DeviceDriver::Q5T::LowLevel::Win32::UsbWin::Read")
}

void UsbWin::Write(uint32_t, const uint8_t* buffer, uint32_t length) {
    Q5_TRY
    void* handle = Interface("WriteSync");
    ULONG sent = 0;
    // WinUSB does not write through the buffer of an outgoing transfer.
    Check(
        WinUsb_WritePipe(handle, EndpointOut, const_cast<uint8_t*>(buffer), length, &sent, nullptr),
        "WriteSync");
    Q5_CATCH("Varneth::DeviceDriver::Q5T::LowLevel::Win32::UsbWin::Write")
}

int32_t UsbWin::Abort(int16_t which) {
    Q5_TRY
    if (which < 0 || which > 2)
        return 0;
    if (!interface_)
        return ERROR_INVALID_HANDLE;
    if (which == 0)
        return 0;
    const UCHAR pipe = which == 1 ? EndpointIn : EndpointOut;
    return WinUsb_AbortPipe(interface_, pipe) ? 0 : static_cast<int32_t>(LastStatus());
    Q5_CATCH("Varneth::DeviceDriver::Q5T::LowLevel::Win32::UsbWin::Abort")
}

void UsbWin::GetSerialNumber(char* buffer, size_t size) {
    Q5_TRY
    void* handle = Interface("GetDeviceDescriptor");
    UCHAR device[18] = {};
    ULONG got = 0;
    Check(WinUsb_GetDescriptor(handle, DeviceDescriptorType, 0, 0, device, sizeof device, &got),
          "GetDeviceDescriptor");
    std::string text;
    const UCHAR serialIndex = got > 16 ? device[16] : 0;
    if (serialIndex != 0) {
        UCHAR descriptor[516] = {};
        // Language 0: the converter has one language and ignores the id.
        Check(WinUsb_GetDescriptor(handle, StringDescriptorType, serialIndex, 0, descriptor,
                                   sizeof descriptor, &got),
              "GetStringDescriptor");
        text = StringDescriptorText(descriptor, got);
    }
    CopyText(text, buffer, size);
    Q5_CATCH("Varneth::DeviceDriver::Q5T::LowLevel::Win32::UsbWin::GetSerialNumber")
}

} // namespace Varneth::DeviceDriver::Q5T::LowLevel::Win32
