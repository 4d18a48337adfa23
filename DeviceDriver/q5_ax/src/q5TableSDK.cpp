// SPDX-License-Identifier: MIT
#include "q5TableSDK.h"

#include "SerialUSB/SerialUSB.h"
#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/TextEcho.h"
#include "q5Bridge.h"
#include "q5DeviceMessageSlot.h"
#include "q5TableCoordinates.h"
#include "q5TableExceptions.h"
#include "q5TableIds.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace Varneth::DeviceDriver::Q5T {

using Utilities::Exceptions::ResourceException;
using Utilities::Tools::SmartPointer;

namespace {

// Read on the instrument SDK's thread by the dispatch, set on the host's.
std::atomic<Q5DeviceMessageHandler>& HostDeviceMessageHandler() {
    static std::atomic<Q5DeviceMessageHandler> handler{nullptr};
    return handler;
}

// Dispatches running now, on every thread, and on this one.
std::atomic<int> dispatchesInProgress{0};
thread_local int dispatchDepth = 0;

struct DispatchScope {
    DispatchScope() {
        ++dispatchDepth;
        ++dispatchesInProgress;
    }
    ~DispatchScope() {
        --dispatchesInProgress;
        --dispatchDepth;
    }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
};

// The buffers behind the serial pass-through commands: the host keeps pointers into them
// until the next command of the same kind.
std::string& SerialReadBuffer() {
    static std::string buffer;
    return buffer;
}

constexpr size_t ErrorTextLength = 512;

std::array<char, ErrorTextLength + 1>& SerialErrorBuffer() {
    static std::array<char, ErrorTextLength + 1> buffer{};
    return buffer;
}

void SetSerialError(const std::string& text) {
    auto& buffer = SerialErrorBuffer();
    const size_t length = std::min(text.size(), ErrorTextLength);
    std::memcpy(buffer.data(), text.data(), length);
    buffer[length] = '\0';
}

constexpr uint32_t LongestSerialWaitMs = 60000;

// The instrument SDK's messages quote the host's keys and values whole; beyond this many
// bytes a message is cut (Echo), so that a huge key cannot swell the last error.
constexpr size_t LongestInstrumentMessage = 256;

} // namespace

q5TableSDK::q5TableSDK() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::q5TableSDK")
    // A new SDK object is the library freshly loaded or reset: no repair to tell of yet.
    q5Table::ClearFlashRepair();
    Q5_CATCH()
}

q5TableSDK::~q5TableSDK() {
    try {
        UnInitialize();
    } catch (...) {
        // The table's own destructor swallows its failures; nothing else can be reported
        // from here.
    }
}

SmartPointer<q5Table> q5TableSDK::Table() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::Table")
    if (std::exchange(renewTable_, false))
        table_ = nullptr;
    if (table_.IsNull()) {
        table_ = SmartPointer<q5Table>(new q5Table(nullptr, 0));
        SetDeviceMessageHandler();
    } else if (!table_->IsOpen()) {
        // A flash write that failed and could not reopen the table left it closed.
        try {
            table_->Initialize();
        } catch (...) {
            table_->UnInitialize();
            throw;
        }
    }
    return table_;
    Q5_CATCH()
}

void q5TableSDK::TakeDeviceMessages() {
    // Messages that come while no table is open concern none.
    const bool gone = q5DeviceMessageSlot::Process().TakeGone(
        table_.IsNull() ? std::string() : table_->GetQ5SerialNumber());
    renewTable_ = renewTable_ || (gone && !table_.IsNull());
}

void q5TableSDK::UnInitialize() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::UnInitialize")
    // A renewal asked for concerns the table closed here, not the next one.
    renewTable_ = false;
    table_ = nullptr;
    Q5_CATCH()
}

void q5TableSDK::SetDeviceMessageHandler() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::SetDeviceMessageHandler")
    q5Bridge::Instance().Q5_RegisterDeviceMessageHandler(&DeviceMessageDispatch);
    Q5_CATCH()
}

void q5TableSDK::SetInternalErrorHandler(Q5ErrorHandler handler) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::SetInternalErrorHandler")
    internalErrorHandler_ = handler;
    q5Bridge::Instance().Q5_RegisterErrorHandler(handler);
    Q5_CATCH()
}

void Q5_CALL q5TableSDK::InternalErrorHandler(const char* functionName, int errorCode,
                                              const char* message) {
    // Runs inside the instrument SDK's failing call; the exception travels back through
    // that call to the exported function, which returns the instrument's code.
    const std::string extended = q5Bridge::Instance().Q5_GetOption("ExtendedErrorInformation");
    std::string location = extended;
    const size_t first = extended.find('\n');
    const size_t second = first == std::string::npos ? first : extended.find('\n', first + 1);
    if (second != std::string::npos)
        location = extended.substr(second + 1);
    throw SDKError(functionName ? functionName : "", errorCode,
                   Utilities::Tools::Echo(message ? message : "", LongestInstrumentMessage),
                   location);
}

int Q5_CALL q5TableSDK::DeviceMessageDispatch(int message, const char* text) {
    // On the instrument SDK's thread: nothing here may touch the SDK object or the table,
    // which the host's thread may be replacing right now.
    const DispatchScope scope;
    q5DeviceMessageSlot::Process().Publish(message, text);
    const Q5DeviceMessageHandler host = HostDeviceMessageHandler().load();
    return host ? host(message, text) : 0;
}

bool q5TableSDK::InsideDeviceMessageDispatch() {
    return dispatchDepth > 0;
}

bool q5TableSDK::DeviceMessageDispatchRunning() {
    return dispatchesInProgress.load() > 0;
}

void q5TableSDK::SetLastError(const std::string& exportName, const SDKError& error) {
    lastError_ = error;
    // The handler may call the library, even reset it and so destroy this object: nothing
    // of it is used once the handler runs.
    CallHostErrorHandler(hostErrorHandler_, exportName, error);
}

void q5TableSDK::CallHostErrorHandler(Q5ErrorHandler handler, const std::string& exportName,
                                      const SDKError& error) {
    // No guard here: the host's Q5SDK::Exception must reach the host as the very object it
    // threw, not re-made into one of the library's classes.
    if (!handler)
        return;
    try {
        handler(exportName.c_str(), error.Code(), error.what());
    } catch (const Q5SDK::Exception&) {
        throw;
    } catch (...) {
        // The host's handler failed in a way the host never asked to see.
    }
}

void q5TableSDK::ResetLastError() {
    lastError_ = SDKError();
}

Q5ErrorHandler q5TableSDK::Q5_RegisterErrorHandler(Q5ErrorHandler handler) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_RegisterErrorHandler")
    const Q5ErrorHandler previous = hostErrorHandler_;
    hostErrorHandler_ = handler;
    return previous;
    Q5_CATCH()
}

Q5DeviceMessageHandler q5TableSDK::Q5_RegisterDeviceMessageHandler(Q5DeviceMessageHandler handler) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_RegisterDeviceMessageHandler")
    return HostDeviceMessageHandler().exchange(handler);
    Q5_CATCH()
}

int q5TableSDK::Q5_IsConnected() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_IsConnected")
    return q5Bridge::Instance().Q5_IsConnected();
    Q5_CATCH()
}

int q5TableSDK::Q5_KeyPressed() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_KeyPressed")
    return q5Bridge::Instance().Q5_KeyPressed();
    Q5_CATCH()
}

int q5TableSDK::Q5_GetNumberOfAvailableSamples() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_GetNumberOfAvailableSamples")
    return q5Bridge::Instance().Q5_GetNumberOfAvailableSamples();
    Q5_CATCH()
}

int q5TableSDK::Q5_Calibrate() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_Calibrate")
    SmartPointer<q5Table> table = Table();
    if (table->IsActiveQ5ConnectedToTable()) {
        table->Calibrate();
        return 0;
    }
    return q5Bridge::Instance().Q5_Calibrate();
    Q5_CATCH()
}

int q5TableSDK::Q5_TriggerMeasurement() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_TriggerMeasurement")
    return q5Bridge::Instance().Q5_TriggerMeasurement();
    Q5_CATCH()
}

int q5TableSDK::Q5_TriggerCountedScan(int count) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_TriggerCountedScan")
    return q5Bridge::Instance().Q5_TriggerCountedScan(static_cast<unsigned int>(count));
    Q5_CATCH()
}

int q5TableSDK::Q5_GetSpectrum(float* spectrum, int index) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_GetSpectrum")
    return q5Bridge::Instance().Q5_GetSpectrum(spectrum, index);
    Q5_CATCH()
}

int q5TableSDK::Q5_GetTriStimulus(float* tristimulus, int index) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_GetTriStimulus")
    return q5Bridge::Instance().Q5_GetTriStimulus(tristimulus, index);
    Q5_CATCH()
}

int q5TableSDK::Q5_GetDensities(float* densities, int* selected, int index) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_GetDensities")
    return q5Bridge::Instance().Q5_GetDensities(densities, selected, index);
    Q5_CATCH()
}

int q5TableSDK::Q5_GetDensity(float* density, int index) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_GetDensity")
    return q5Bridge::Instance().Q5_GetDensity(density, index);
    Q5_CATCH()
}

int q5TableSDK::Q5_SetSubstrate(float* substrate) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_SetSubstrate")
    return q5Bridge::Instance().Q5_SetSubstrate(substrate);
    Q5_CATCH()
}

bool q5TableSDK::Q5_IsTableConnected() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_IsTableConnected")
    return Table()->IsTableConnected();
    Q5_CATCH()
}

Position q5TableSDK::Q5_GetPosition() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_GetPosition")
    return ConvertToUserPositionUnit(Table()->GetPosition());
    Q5_CATCH()
}

void q5TableSDK::Q5_SetPosition(const Position& position) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_SetPosition")
    const Position target = ConvertToTablePositionUnit(position);
    SmartPointer<q5Table> table = Table();
    // Written as "both within half a unit" so that a coordinate that is not a number goes to
    // the move, which refuses it, instead of homing the head.
    if (std::fabs(target.GetX()) < 0.5 && std::fabs(target.GetY()) < 0.5)
        table->GoToHomePosition();
    else
        table->SetPosition(target);
    Q5_CATCH()
}

void q5TableSDK::Q5_GoToHomePosition() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_GoToHomePosition")
    Table()->GoToHomePosition();
    Q5_CATCH()
}

void q5TableSDK::Q5_Scan(const Position& start, const Position& end) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_Scan")
    const Position tableStart = ConvertToTablePositionUnit(start);
    const Position tableEnd = ConvertToTablePositionUnit(end);
    Table()->Scan(tableStart, tableEnd);
    Q5_CATCH()
}

void q5TableSDK::Q5_SynchronizeWhitebases(const float* whiteBase) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_SynchronizeWhitebases")
    if (!whiteBase)
        throw SDKError(Q5_ERROR_PARAMETER, "parameter must not be null", Q5_HERE());
    Table()->SynchronizeWhitebases(std::vector<float>(whiteBase, whiteBase + Ids::SpectralValues));
    Q5_CATCH()
}

int q5TableSDK::Q5_Private(int command, void* data) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_Private")
    if (command < 1000 || command > 1999)
        return q5Bridge::Instance().Q5_Private(command, data);
    if (!data)
        throw SDKError(Q5_ERROR_PARAMETER, "parameter must not be null", Q5_HERE());
    SerialErrorBuffer()[0] = '\0';
    if (command == 1001 || command == 1002)
        PrivateSerialCommand(command, *static_cast<Q5SerialRecord*>(data));
    return 0;
    Q5_CATCH()
}

void q5TableSDK::PrivateSerialCommand(int command, Q5SerialRecord& record) {
    Q5_OPERATION("Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_Private");
    record.errorText = SerialErrorBuffer().data();
    // The host reads the outcome from the record's first byte of `failed`, whatever the
    // byte order.
    record.failed = 0;
    try {
        if (record.count < 0 || (record.count > 0 && !record.data && command == 1001))
            throw ResourceException("Invalid serial record", Q5_HERE());
        // A read never gets more than the link's cache holds, and a wanted count beyond it
        // would only reserve memory for bytes that cannot come.
        if (command == 1002 && static_cast<uint32_t>(record.count) > LowLevel::SerialUSB::CacheSize)
            throw ResourceException("Invalid serial record: " + std::to_string(record.count) +
                                        " bytes to read, more than the link's read cache holds (" +
                                        std::to_string(LowLevel::SerialUSB::CacheSize) + ")",
                                    Q5_HERE());
        auto manager = Table()->GetComManager();
        if (command == 1001) {
            manager->WriteSerialData(std::string(record.data, static_cast<size_t>(record.count)));
        } else {
            std::string& buffer = SerialReadBuffer();
            buffer = manager->ReadSerialData(record.count,
                                             std::min(record.timeoutMs, LongestSerialWaitMs));
            record.data = buffer.data();
            record.count = static_cast<int32_t>(buffer.size());
        }
    } catch (const std::exception& e) {
        reinterpret_cast<unsigned char*>(&record.failed)[0] = 1;
        SetSerialError(*e.what() ? e.what() : "unknown error occured");
    } catch (...) {
        reinterpret_cast<unsigned char*>(&record.failed)[0] = 1;
        SetSerialError("unknown error occured");
    }
}

int32_t q5TableSDK::UserUnit(const char* failureText, const char* operation) {
    const int32_t unit = Table()->GetProperty(Ids::Unit).AsLong();
    if (unit < Position::Millimetre || unit > Position::Inch)
        throw ResourceException(
            failureText, Utilities::Exceptions::MakeLocation("", operation, __FILE__, __LINE__));
    return unit;
}

Position q5TableSDK::ConvertToTablePositionUnit(const Position& position) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::ConvertToTablePositionUnit")
    const int32_t unit = UserUnit(
        "Invalid unit", "Varneth::DeviceDriver::Q5T::q5TableSDK::ConvertToTablePositionUnit");
    Position host = position;
    host.SetUnit(unit, 0.0);
    Position converted = host;
    converted.ConvertTo(Position::TableUnit, 0.0);
    // The host's coordinates are floats: a value that lies within their rounding of a unit
    // the host wrote is that unit, for every use of it (moves, scans, the home rule).
    converted.SetX(OntoWrittenUnit(converted.GetX(), HostRoundingInTableUnits(host, host.GetX())));
    converted.SetY(OntoWrittenUnit(converted.GetY(), HostRoundingInTableUnits(host, host.GetY())));
    return converted;
    Q5_CATCH()
}

Position q5TableSDK::ConvertToUserPositionUnit(const Position& position) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::ConvertToUserPositionUnit")
    const int32_t unit =
        UserUnit("Invalid unit in properties.",
                 "Varneth::DeviceDriver::Q5T::q5TableSDK::ConvertToUserPositionUnit");
    Position converted = position;
    converted.ConvertTo(unit, 0.0);
    return converted;
    Q5_CATCH()
}

} // namespace Varneth::DeviceDriver::Q5T
