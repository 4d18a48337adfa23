// SPDX-License-Identifier: MIT
#pragma once
#include "q5table.h"

/// The driver's 22 functions by name, in the order of q5table.h: X(Name) for each Q5_Name.
/// The one list that the function table, the loader and the C interface's table go by.
#define Q5_DRIVER_FUNCTIONS(X)                                                                     \
    X(Private)                                                                                     \
    X(RegisterErrorHandler)                                                                        \
    X(RegisterDeviceMessageHandler)                                                                \
    X(IsConnected)                                                                                 \
    X(KeyPressed)                                                                                  \
    X(GetNumberOfAvailableSamples)                                                                 \
    X(Calibrate)                                                                                   \
    X(TriggerMeasurement)                                                                          \
    X(TriggerCountedScan)                                                                          \
    X(GetSpectrum)                                                                                 \
    X(GetTriStimulus)                                                                              \
    X(GetDensities)                                                                                \
    X(GetDensity)                                                                                  \
    X(SetSubstrate)                                                                                \
    X(SetOption)                                                                                   \
    X(GetOption)                                                                                   \
    X(IsTableConnected)                                                                            \
    X(GetPosition)                                                                                 \
    X(SetPosition)                                                                                 \
    X(GoToHomePosition)                                                                            \
    X(Scan)                                                                                        \
    X(SynchronizeWhitebases)

namespace Varneth::Charts {

/// The driver's 22 functions, as a host reaches them: resolved from a library loaded by
/// path (HostLibrary) or handed over by a host that loaded the driver itself. Their types
/// come from q5table.h, so that a changed declaration cannot be called the old way.
struct DriverFunctions {
#define Q5_DRIVER_FUNCTION_SLOT(name) decltype(&::Q5_##name) name = nullptr;
    Q5_DRIVER_FUNCTIONS(Q5_DRIVER_FUNCTION_SLOT)
#undef Q5_DRIVER_FUNCTION_SLOT
};

} // namespace Varneth::Charts
