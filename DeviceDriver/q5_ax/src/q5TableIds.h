// SPDX-License-Identifier: MIT
#pragma once
// Every id of the table's properties and of its configuration block, named once, and the
// table of the table's properties: option key, type, default, whether the value is read
// from the controller on every access, and what the option list tells hosts of its key.
// The properties, the key translation and the option code read it; nothing else writes an
// id as a number.
#include "q5table.h"

#include <cstddef>
#include <cstdint>

namespace Varneth::DeviceDriver::Q5T::Ids {

/// Values of a spectrum: 380 to 730 nm in 10 nm steps (spectra, white bases, corrections).
constexpr size_t SpectralValues = Q5_SPECTRAL_VALUES;

// --- the configuration block in the table's flash (q5TableFlashData) ----------------------
constexpr uint16_t BlockSize = 1;
constexpr uint16_t BlockVersion = 2;
constexpr uint16_t BlockWriterValue = 3;
/// 1001 to 1014: the motors' settings.
constexpr uint16_t FirstMotorSetting = 1001;
constexpr uint16_t MotorXMinimum = 1009;
constexpr uint16_t MotorXMaximum = 1010;
constexpr uint16_t MotorYMinimum = 1011;
constexpr uint16_t MotorYMaximum = 1012;
constexpr uint16_t MaximumSpeed = 1013;
constexpr uint16_t LastMotorSetting = 1014;
/// 2001 to 2005: further settings of the table.
constexpr uint16_t FirstTableSetting = 2001;
constexpr uint16_t LastTableSetting = 2005;
/// The table's white base (SpectralValues floats) and when it was last transferred.
constexpr uint16_t WhiteBase = 3000;
constexpr uint16_t WhiteBaseTransferTime = 3001;
/// The instrument last calibrated on the table: its serial number and integration time.
constexpr uint16_t CalibratedSerialNumber = 3002;
constexpr uint16_t CalibratedIntegrationTime = 3003;
/// A list of 25 values and three single ones after the white base's record.
constexpr uint16_t ReservedList = 3099;
constexpr size_t ReservedListLength = 25;
constexpr uint16_t FirstReserved = 3100;
constexpr uint16_t LastReserved = 3102;
/// Words of a longer block beyond the known values, and the block's checksum.
constexpr uint16_t ExtraWords = 3999;
constexpr uint16_t Checksum = 4000;

// --- the table's properties (q5Table) ----------------------------------------------------
/// Keys of decimal digits in this range name properties directly.
constexpr uint16_t FirstPropertyKey = 5000;
constexpr uint16_t LastPropertyKey = 5999;

constexpr uint16_t MoveSpeed = 5010;
constexpr uint16_t ScanSpeed = 5011;
constexpr uint16_t ScanDelay = 5012;
constexpr uint16_t VisorCoordinates = 5020;
constexpr uint16_t Unit = 5030;
constexpr uint16_t PlacementCheck = 5040;
constexpr uint16_t PlacementTolerance = 5041;
constexpr uint16_t DirtCheck = 5042;
constexpr uint16_t DirtCheckOffset = 5043;
constexpr uint16_t DirtThreshold = 5044;
/// The ΔE the last dirt check found; set by a calibration, no default.
constexpr uint16_t DirtDeltaE = 5045;
constexpr uint16_t RecognitionAlgorithm = 5060;

/// 5201 to 5298: read from (and some written to) the controller on every access.
constexpr uint16_t FirstLive = 5201;
constexpr uint16_t FirmwareVersion = 5201;
constexpr uint16_t HardwareRevision = 5202;
constexpr uint16_t FirmwareBuild = 5203;
constexpr uint16_t HoldPosition = 5204;
constexpr uint16_t ElectrostaticFoil = 5205;
constexpr uint16_t ElectrostaticFoilButton = 5206;
/// Six values of the controllers' deviations (a4), in the controller's order.
constexpr uint16_t FirstDeviation = 5210;
constexpr uint16_t LastDeviation = 5215;
constexpr uint16_t ControllerInfoFirst = 5218;
constexpr uint16_t ControllerInfoSecond = 5219;
/// The seven usage counters (a2), in the controller's order.
constexpr uint16_t MetricAbsHomeMovements = 5220;
constexpr uint16_t MetricAbsMovements = 5221;
constexpr uint16_t MetricAbsDistance = 5222;
constexpr uint16_t MetricResets = 5223;
constexpr uint16_t MetricRelHomeMovements = 5224;
constexpr uint16_t MetricRelMovements = 5225;
constexpr uint16_t MetricRelDistance = 5226;
constexpr uint16_t SerialNumber = 5289;
constexpr uint16_t LastLive = 5298;

constexpr bool IsLive(uint16_t id) {
    return id >= FirstLive && id <= LastLive;
}

/// How an option key reads and writes its property: a number, or "yes"/"no" for 1/0.
enum class KeyType { None, Long, Bool };
enum class ValueType { Long, Float };

/// What the option list ("Q5TOptionList") tells a host of a key: the form of its value and
/// what it is, one line each.
struct KeyText {
    const char* form;
    const char* meaning;
};

struct TableProperty {
    uint16_t id;
    /// The option key, or null for a property reached only by its id.
    const char* key;
    KeyType keyType;
    ValueType valueType;
    /// What the table starts with; a live property has none.
    double defaultValue;
    bool live;
    /// A live value the controller only reports (setting it fails).
    bool readOnly;
    /// What the option list says of the key; none for a property without one.
    KeyText text;
};

// The forms of values that many keys share.
inline constexpr const char* YesNo = "yes|no (or 1|0)";
inline constexpr const char* WholeNumber = "whole number";
inline constexpr const char* TableUnits = "whole number of table units (0.1 mm)";

// clang-format off
inline constexpr TableProperty TableProperties[] = {
    {MoveSpeed,               "Q5TMoveSpeed",                     KeyType::Long, ValueType::Long,  300,  false, false,
     {"whole number, 1 to Q5TMaxSpeed", "speed of moves and of the move to a scan's start (default 300)"}},
    {ScanSpeed,               "Q5TScanSpeed",                     KeyType::Long, ValueType::Long,  160,  false, false,
     {"whole number, 1 to Q5TMaxSpeed", "speed of the head while it scans (default 160)"}},
    {ScanDelay,               "Q5TScanDelay",                     KeyType::Long, ValueType::Long,  200,  false, false,
     {"whole number of ms", "pause before a scan's move starts, in ms (default 200 ms)"}},
    {VisorCoordinates,        "Q5TIsVisorCoordinate",             KeyType::Bool, ValueType::Long,  0,    false, false,
     {YesNo, "positions are visor coordinates (default no)"}},
    {Unit,                    nullptr,                            KeyType::None, ValueType::Long,  0,    false, false, {}},
    {PlacementCheck,          nullptr,                            KeyType::None, ValueType::Long,  1,    false, false, {}},
    {PlacementTolerance,      nullptr,                            KeyType::None, ValueType::Float, 1.15, false, false, {}},
    {DirtCheck,               nullptr,                            KeyType::None, ValueType::Long,  1,    false, false, {}},
    {DirtCheckOffset,         nullptr,                            KeyType::None, ValueType::Long,  -10,  false, false, {}},
    {DirtThreshold,           nullptr,                            KeyType::None, ValueType::Float, 0.2,  false, false, {}},
    // Its option, "Q5TRecognitionAlgorithm", also switches the instrument's recognition.
    {RecognitionAlgorithm,    nullptr,                            KeyType::None, ValueType::Long,  2,    false, false, {}},
    {FirmwareVersion,         "Q5TFirmwareVersion",               KeyType::Long, ValueType::Long,  0,    true, true,
     {WholeNumber, "the controller's firmware"}},
    {HoldPosition,            "Q5THoldPosition",                  KeyType::Bool, ValueType::Long,  0,    true, false,
     {YesNo, "the motors hold the head"}},
    {ElectrostaticFoil,       "Q5TEnableElectrostaticFoil",       KeyType::Bool, ValueType::Long,  0,    true, false,
     {YesNo, "the electrostatic foil holds the sheet"}},
    {ElectrostaticFoilButton, "Q5TEnableElectrostaticFoilButton", KeyType::Bool, ValueType::Long,  0,    true, false,
     {YesNo, "the table's foil button works"}},
    {MetricAbsHomeMovements,  "Q5TMetricAbsHomeMovements",        KeyType::Long, ValueType::Long,  0,    true, true,
     {WholeNumber, "homings, ever"}},
    {MetricAbsMovements,      "Q5TMetricAbsMovements",            KeyType::Long, ValueType::Long,  0,    true, true,
     {WholeNumber, "moves, ever"}},
    {MetricAbsDistance,       "Q5TMetricAbsDistance",             KeyType::Long, ValueType::Long,  0,    true, true,
     {TableUnits, "distance travelled, ever"}},
    {MetricResets,            "Q5TMetricResets",                  KeyType::Long, ValueType::Long,  0,    true, true,
     {WholeNumber, "controller resets"}},
    {MetricRelHomeMovements,  "Q5TMetricRelHomeMovements",        KeyType::Long, ValueType::Long,  0,    true, true,
     {WholeNumber, "homings since the last reset"}},
    {MetricRelMovements,      "Q5TMetricRelMovements",            KeyType::Long, ValueType::Long,  0,    true, true,
     {WholeNumber, "moves since the last reset"}},
    {MetricRelDistance,       "Q5TMetricRelDistance",             KeyType::Long, ValueType::Long,  0,    true, true,
     {TableUnits, "distance travelled since the last reset"}},
    {SerialNumber,            "Q5TSerialNumber",                  KeyType::Long, ValueType::Long,  0,    true, true,
     {WholeNumber, "the serial number of the table's USB converter"}},
};
// clang-format on

/// Option keys of values in the configuration block; "Q5TFlash_<id>" reaches any id.
struct FlashKey {
    const char* key;
    uint16_t id;
    KeyText text;
};
inline constexpr FlashKey FlashKeys[] = {
    {"Q5TLastWhiteBaseTransferTime",
     WhiteBaseTransferTime,
     {"whole number of seconds since 1970-01-01 00:00 UTC",
      "when the white base was last stored in the table"}},
    {"Q5TMaxSpeed", MaximumSpeed, {WholeNumber, "the table's highest speed (configuration block)"}},
};

} // namespace Varneth::DeviceDriver::Q5T::Ids
