// SPDX-License-Identifier: MIT
#pragma once
#include "Position.h"
#include "SDKError.h"
#include "Utilities/Tools/SmartPointer.h"
#include "q5Table.h"
#include "q5table.h"

#include <cstdint>
#include <string>

namespace Varneth::DeviceDriver::Q5T {

/// The object behind the exported functions: owns the table controller (created on first
/// use), forwards the instrument's functions to the bridge, converts positions between the
/// caller's unit and table units, keeps the last error, and interprets the options.
/// One per call context; every operation runs on the caller's thread (the exports take
/// turns), except the device-message dispatch, which runs on whatever thread the instrument
/// SDK notifies on and touches no SDK object (q5DeviceMessageSlot).
class q5TableSDK {
public:
    q5TableSDK();
    /// UnInitialize; the table controller is destroyed with the last reference.
    ~q5TableSDK();
    q5TableSDK(const q5TableSDK&) = delete;
    q5TableSDK& operator=(const q5TableSDK&) = delete;

    /// The table controller, created (table 0) when there is none or when a device message
    /// said that the table's instrument went away (TakeDeviceMessages), and opened again
    /// when a failed flash write left it closed.
    Utilities::Tools::SmartPointer<q5Table> Table();
    /// Takes the device messages left since the last call: when one said that the table's
    /// instrument went away, the next Table renews the table. The outermost export calls it
    /// before anything else, so that a table that a call is using is never renewed under it.
    void TakeDeviceMessages();
    void UnInitialize();
    /// Registers the device-message dispatch with the instrument SDK.
    void SetDeviceMessageHandler();
    /// Stores the handler and registers it with the instrument SDK (loading it).
    void SetInternalErrorHandler(Q5ErrorHandler handler);
    /// The handler the library gives the instrument SDK: throws an SDKError with the
    /// instrument's code, "<function> failed: <message>", and the instrument's location.
    static void Q5_CALL InternalErrorHandler(const char* functionName, int errorCode,
                                             const char* message);

    /// Stores the error and calls the host's error handler with it (CallHostErrorHandler).
    void SetLastError(const std::string& exportName, const SDKError& error);
    /// Calls the handler, when there is one, with the export's name, the error's code and
    /// its text. A Q5SDK::Exception thrown by the handler passes on; any other failure of
    /// the handler is swallowed.
    static void CallHostErrorHandler(Q5ErrorHandler handler, const std::string& exportName,
                                     const SDKError& error);
    void ResetLastError();
    const SDKError& GetLastError() const { return lastError_; }
    void RestoreLastError(const SDKError& error) { lastError_ = error; }

    Q5ErrorHandler Q5_RegisterErrorHandler(Q5ErrorHandler handler);
    /// The host's handler, called by the dispatch after the table's own check. The slot
    /// is process-wide and survives a reset.
    static Q5DeviceMessageHandler Q5_RegisterDeviceMessageHandler(Q5DeviceMessageHandler handler);
    /// Whether the calling thread is inside the device-message dispatch (the host's handler
    /// included), where the instrument SDK's frame is still running.
    static bool InsideDeviceMessageDispatch();
    /// Whether a device-message dispatch runs now on any thread.
    static bool DeviceMessageDispatchRunning();

    int Q5_IsConnected();
    int Q5_KeyPressed();
    int Q5_GetNumberOfAvailableSamples();
    int Q5_Calibrate();
    int Q5_TriggerMeasurement();
    int Q5_TriggerCountedScan(int count);
    int Q5_GetSpectrum(float* spectrum, int index);
    int Q5_GetTriStimulus(float* tristimulus, int index);
    int Q5_GetDensities(float* densities, int* selected, int index);
    int Q5_GetDensity(float* density, int index);
    int Q5_SetSubstrate(float* substrate);

    bool Q5_IsTableConnected();
    Position Q5_GetPosition();
    /// A target within half a table unit of the origin on both axes homes the head.
    void Q5_SetPosition(const Position& position);
    void Q5_GoToHomePosition();
    void Q5_Scan(const Position& start, const Position& end);
    /// 36 values.
    void Q5_SynchronizeWhitebases(const float* whiteBase);
    /// 1000 to 1999: the library's own commands (1001 write, 1002 read on the table's link,
    /// outcome in the Q5SerialRecord); others go to the instrument SDK.
    int Q5_Private(int command, void* data);

    /// A host's position (float coordinates in the unit of property Ids::Unit) in table units;
    /// a coordinate within the float's rounding of a whole or half unit lies on it
    /// (OntoWrittenUnit). ResourceException "Invalid unit" when property Ids::Unit is not 0 to 2.
    Position ConvertToTablePositionUnit(const Position& position);
    /// ResourceException "Invalid unit in properties." when property Ids::Unit is not 0 to 2.
    Position ConvertToUserPositionUnit(const Position& position);

    /// Values are read strictly: a number is the whole text (blanks around it allowed), a
    /// boolean one of "yes", "no", "1", "0" (anything else: ResourceException), a
    /// service-mode value keeps its property's type.
    int32_t Q5_SetOption(const std::string& key, const std::string& value);
    std::string Q5_GetOption(const std::string& key);
    /// The key and value that return the whole library to its freshly loaded state, which
    /// only the exports can do ("Reset" with "All" or "Q5TAll").
    static bool ResetsLibrary(const char* key, const char* value);
    /// "Q5TFlashBlock": the table's configuration block, two hex digits per byte.
    std::string GetFlashBlock();
    /// "Q5TFlashBlock" set: checks the block and writes it to the table, which is closed
    /// for it and opened again by the next call.
    void SetFlashBlock(const std::string& value);
    /// The process-wide option state back to that of a freshly loaded library: not usable
    /// without an instrument, no serial-port log setting. Part of "Reset"/"All".
    static void ResetOptionState();
    /// "Q5TOptionList": one line for every key the library answers or passes on to the
    /// instrument SDK and relies on, in five fields separated by tabs: the key (a family of
    /// keys written with its variable part in angle brackets: "Q5TFlash_<id>"), its owner
    /// ("table", "library" or "instrument"), its access ("get", "set" or "get set", and
    /// "opening" after them for a library setting that opening a table reads), the form of
    /// its value, and what it is. Touches neither the table nor the instrument SDK.
    static const std::string& OptionList();
    /// The version texts; empty when the key is not a version key.
    std::string GetOptionVersion(const std::string& key);
    /// A key of decimal digits only, Ids::FirstPropertyKey to Ids::LastPropertyKey, naming a
    /// property the table has.
    bool IsQ5TableBackdoorKey(const std::string& key);
    void EnterBackdoor(const std::string& key, const std::string& value);
    std::string EnterBackdoor(const std::string& key);

private:
    /// The library's own option keys, each once: its value's type, how it is read and set,
    /// and what the option list says of it.
    struct Option;
    /// Every Option by its key, and the option list.
    struct OptionRegistry;
    static const OptionRegistry& Options();
    /// The option of a key; null for a key that is not the library's (a service-mode key or
    /// one for the instrument SDK).
    static const Option* FindOption(const std::string& key);

    /// Leaves the message in the process's q5DeviceMessageSlot, then calls the host's
    /// handler and returns its result (0 without one).
    static int Q5_CALL DeviceMessageDispatch(int message, const char* text);
    int32_t UserUnit(const char* failureText, const char* operation);
    void SelectTable(const std::string& value);
    void PrivateSerialCommand(int command, Q5SerialRecord& record);

    Utilities::Tools::SmartPointer<q5Table> table_;
    Q5ErrorHandler hostErrorHandler_ = nullptr;
    Q5ErrorHandler internalErrorHandler_ = nullptr;
    SDKError lastError_;
    bool renewTable_ = false;
};

} // namespace Varneth::DeviceDriver::Q5T
