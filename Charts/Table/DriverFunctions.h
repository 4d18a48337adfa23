// SPDX-License-Identifier: MIT
#pragma once
#include "q5table.h"

namespace Varneth::Charts {

/// The driver's 22 functions, as a host reaches them: resolved from a library loaded by
/// path (HostLibrary) or handed over by a host that loaded the driver itself. Their types
/// come from q5table.h, so that a changed declaration cannot be called the old way.
struct DriverFunctions {
    decltype(&::Q5_Private) Private = nullptr;
    decltype(&::Q5_RegisterErrorHandler) RegisterErrorHandler = nullptr;
    decltype(&::Q5_RegisterDeviceMessageHandler) RegisterDeviceMessageHandler = nullptr;
    decltype(&::Q5_IsConnected) IsConnected = nullptr;
    decltype(&::Q5_KeyPressed) KeyPressed = nullptr;
    decltype(&::Q5_GetNumberOfAvailableSamples) GetNumberOfAvailableSamples = nullptr;
    decltype(&::Q5_Calibrate) Calibrate = nullptr;
    decltype(&::Q5_TriggerMeasurement) TriggerMeasurement = nullptr;
    decltype(&::Q5_TriggerCountedScan) TriggerCountedScan = nullptr;
    decltype(&::Q5_GetSpectrum) GetSpectrum = nullptr;
    decltype(&::Q5_GetTriStimulus) GetTriStimulus = nullptr;
    decltype(&::Q5_GetDensities) GetDensities = nullptr;
    decltype(&::Q5_GetDensity) GetDensity = nullptr;
    decltype(&::Q5_SetSubstrate) SetSubstrate = nullptr;
    decltype(&::Q5_SetOption) SetOption = nullptr;
    decltype(&::Q5_GetOption) GetOption = nullptr;
    decltype(&::Q5_IsTableConnected) IsTableConnected = nullptr;
    decltype(&::Q5_GetPosition) GetPosition = nullptr;
    decltype(&::Q5_SetPosition) SetPosition = nullptr;
    decltype(&::Q5_GoToHomePosition) GoToHomePosition = nullptr;
    decltype(&::Q5_Scan) Scan = nullptr;
    decltype(&::Q5_SynchronizeWhitebases) SynchronizeWhitebases = nullptr;
};

} // namespace Varneth::Charts
