// SPDX-License-Identifier: MIT
// The 22 exported functions. Each runs the call frame (CallFrame.h) and returns what its
// declaration in q5table.h promises, on success and after a failure.
#define Q5TABLE_BUILDING
#include "q5table.h"

#include "CallFrame.h"
#include "Position.h"
#include "ThreadTexts.h"
#include "q5TableExceptions.h"

#include <cstring>
#include <string>

using Varneth::DeviceDriver::Q5T::Position;
using Varneth::DeviceDriver::Q5T::q5TableSDK;
using Varneth::DeviceDriver::Q5T::SDKError;
using Varneth::Utilities::Tools::RecursiveMutexLock;

namespace {

template <int Value>
int Constant(const SDKError&) {
    return Value;
}

const char* LastErrorKey = "LastError";
const char* ExtendedErrorKey = "ExtendedErrorInformation";

std::string& OptionResultBuffer() {
    static ThreadTexts texts;
    return texts.ForThisThread();
}

bool DescribesLastError(const char* key) {
    return key && (std::strcmp(key, LastErrorKey) == 0 || std::strcmp(key, ExtendedErrorKey) == 0);
}

Position UserPosition(float x, float y) {
    return Position(static_cast<double>(x), static_cast<double>(y), 0, 0.0);
}

} // namespace

int Q5_CALL Q5_Private(int command, void* data) {
    return RunExport(
        Q5_EXPORT_SITE("Q5_Private"),
        [&](ContextQ5T& context) {
            // The record is recorded only so that a null one is refused.
            context.Record("Q5_Private", {AsContextParameter(command), AsContextParameter(data)});
            context.Validate();
            return context.SDK().Q5_Private(command, data);
        },
        StoredCode);
}

Q5ErrorHandler Q5_CALL Q5_RegisterErrorHandler(Q5ErrorHandler handler) {
    // Without an SDK object (the instrument SDK missing) the registration fails and keeps
    // nothing; the failure is the last error all the same.
    return RunExport(
        Q5_EXPORT_SITE("Q5_RegisterErrorHandler"),
        [&](ContextQ5T& context) {
            context.Record("Q5_RegisterErrorHandler", {});
            context.Validate();
            return context.SDK().Q5_RegisterErrorHandler(handler);
        },
        [](const SDKError&) { return Q5ErrorHandler(nullptr); });
}

Q5DeviceMessageHandler Q5_CALL Q5_RegisterDeviceMessageHandler(Q5DeviceMessageHandler handler) {
    return RunExport(
        Q5_EXPORT_SITE("Q5_RegisterDeviceMessageHandler"),
        [&](ContextQ5T& context) {
            context.Record("Q5_RegisterDeviceMessageHandler", {});
            context.Validate();
            return q5TableSDK::Q5_RegisterDeviceMessageHandler(handler);
        },
        [](const SDKError&) { return Q5DeviceMessageHandler(nullptr); });
}

#define Q5_FORWARD_NO_PARAMETERS(Name, OnFailure)                                                  \
    int Q5_CALL Name(void) {                                                                       \
        return RunExport(                                                                          \
            Q5_EXPORT_SITE(#Name),                                                                 \
            [&](ContextQ5T& context) {                                                             \
                context.Record(#Name, {});                                                         \
                context.Validate();                                                                \
                return context.SDK().Name();                                                       \
            },                                                                                     \
            OnFailure);                                                                            \
    }

Q5_FORWARD_NO_PARAMETERS(Q5_IsConnected, Constant<Q5_ERROR_GENERAL_COMMUNICATION>)
Q5_FORWARD_NO_PARAMETERS(Q5_KeyPressed, Constant<Q5_ERROR_GENERAL_COMMUNICATION>)
Q5_FORWARD_NO_PARAMETERS(Q5_GetNumberOfAvailableSamples, Constant<-1>)
Q5_FORWARD_NO_PARAMETERS(Q5_Calibrate, StoredCode)
Q5_FORWARD_NO_PARAMETERS(Q5_TriggerMeasurement, StoredCode)

int Q5_CALL Q5_TriggerCountedScan(int count) {
    return RunExport(
        Q5_EXPORT_SITE("Q5_TriggerCountedScan"),
        [&](ContextQ5T& context) {
            context.Record("Q5_TriggerCountedScan", {AsContextParameter(count)});
            context.Validate();
            return context.SDK().Q5_TriggerCountedScan(count);
        },
        StoredCode);
}

#define Q5_FORWARD_SAMPLE_READ(Name)                                                               \
    int Q5_CALL Name(float* values, int index) {                                                   \
        return RunExport(                                                                          \
            Q5_EXPORT_SITE(#Name),                                                                 \
            [&](ContextQ5T& context) {                                                             \
                context.Record(#Name, {AsContextParameter(values), AsContextParameter(index)});    \
                context.Validate();                                                                \
                return context.SDK().Name(values, index);                                          \
            },                                                                                     \
            StoredCode);                                                                           \
    }

Q5_FORWARD_SAMPLE_READ(Q5_GetSpectrum)
Q5_FORWARD_SAMPLE_READ(Q5_GetTriStimulus)
Q5_FORWARD_SAMPLE_READ(Q5_GetDensity)

int Q5_CALL Q5_GetDensities(float* densities, int* selected, int index) {
    return RunExport(
        Q5_EXPORT_SITE("Q5_GetDensities"),
        [&](ContextQ5T& context) {
            context.Record("Q5_GetDensities",
                           {AsContextParameter(densities), AsContextParameter(selected),
                            AsContextParameter(index)});
            context.Validate();
            return context.SDK().Q5_GetDensities(densities, selected, index);
        },
        StoredCode);
}

int Q5_CALL Q5_SetSubstrate(float* substrate) {
    return RunExport(
        Q5_EXPORT_SITE("Q5_SetSubstrate"),
        [&](ContextQ5T& context) {
            context.Record("Q5_SetSubstrate", {AsContextParameter(substrate)});
            context.Validate();
            return context.SDK().Q5_SetSubstrate(substrate);
        },
        StoredCode);
}

int Q5_CALL Q5_SetOption(const char* key, const char* value) {
    return RunExport(
        Q5_EXPORT_SITE("Q5_SetOption"),
        [&](ContextQ5T& context) {
            context.Record("Q5_SetOption", {AsContextParameter(key), AsContextParameter(value)});
            context.Validate();
            if (q5TableSDK::ResetsLibrary(key, value)) {
                // Back to the freshly loaded state: the context (and with it the table) goes
                // first, then the instrument SDK resets and is unloaded.
                ContextQ5T::ResetAll();
                return 0;
            }
            return context.SDK().Q5_SetOption(key, value);
        },
        StoredCode);
}

const char* Q5_CALL Q5_GetOption(const char* key) {
    const RecursiveMutexLock lock(ExportMutex());
    std::string& buffer = OptionResultBuffer();
    buffer.clear();
    const SDKError saved = StoredLastError();
    if (DescribesLastError(key) && !ContextQ5T::Existing()) {
        // The previous call's failure is known even when no SDK object can be made (the
        // instrument SDK missing), and is what these two keys are asked for.
        try {
            EnterContext();
        } catch (...) {
            PutBackLastError(saved);
            buffer = std::strcmp(key, LastErrorKey) == 0 ? std::string(saved.what())
                                                         : saved.ExtendedDescription();
            return buffer.c_str();
        }
    }
    return RunExport(
        Q5_EXPORT_SITE("Q5_GetOption"),
        [&](ContextQ5T& context) {
            context.Record("Q5_GetOption", {AsContextParameter(key)});
            context.Validate();
            // These two describe the previous call, not this one.
            if (DescribesLastError(key))
                context.SDK().RestoreLastError(saved);
            buffer = context.SDK().Q5_GetOption(key);
            return buffer.c_str();
        },
        [&](const SDKError&) {
            buffer.clear();
            return buffer.c_str();
        });
}

int Q5_CALL Q5_IsTableConnected(void) {
    // 100 only for a missing instrument: another failure that happens to carry code 100
    // (the instrument SDK's own codes pass through) is a failure like any other.
    bool noInstrument = false;
    return RunExport(
        Q5_EXPORT_SITE("Q5_IsTableConnected"),
        [&](ContextQ5T& context) {
            context.Record("Q5_IsTableConnected", {});
            context.Validate();
            try {
                return context.SDK().Q5_IsTableConnected() ? Q5_ERROR_NONE
                                                           : Q5_ERROR_GENERAL_COMMUNICATION;
            } catch (const Q5NotConnectedException&) {
                noInstrument = true;
                throw;
            }
        },
        [&](const SDKError&) {
            return noInstrument ? Q5_ERROR_NOT_CONNECTED : Q5_ERROR_GENERAL_COMMUNICATION;
        });
}

int Q5_CALL Q5_GetPosition(float* x, float* y) {
    return RunExport(
        Q5_EXPORT_SITE("Q5_GetPosition"),
        [&](ContextQ5T& context) {
            context.Record("Q5_GetPosition", {AsContextParameter(x), AsContextParameter(y)});
            context.Validate();
            const Position position = context.SDK().Q5_GetPosition();
            *x = static_cast<float>(position.GetX());
            *y = static_cast<float>(position.GetY());
            return context.SDK().GetLastError().Code();
        },
        StoredCode);
}

int Q5_CALL Q5_SetPosition(float x, float y) {
    return RunExport(
        Q5_EXPORT_SITE("Q5_SetPosition"),
        [&](ContextQ5T& context) {
            context.Record("Q5_SetPosition", {AsContextParameter(x), AsContextParameter(y)});
            context.Validate();
            const Position target = UserPosition(x, y);
            // A move that fails once is tried once more; only the second failure counts.
            try {
                context.SDK().Q5_SetPosition(target);
            } catch (...) {
                context.SDK().Q5_SetPosition(target);
            }
            return context.SDK().GetLastError().Code();
        },
        StoredCode);
}

int Q5_CALL Q5_GoToHomePosition(void) {
    return RunExport(
        Q5_EXPORT_SITE("Q5_GoToHomePosition"),
        [&](ContextQ5T& context) {
            context.Record("Q5_GoToHomePosition", {});
            context.Validate();
            try {
                context.SDK().Q5_GoToHomePosition();
            } catch (...) {
                context.SDK().Q5_GoToHomePosition();
            }
            return context.SDK().GetLastError().Code();
        },
        StoredCode);
}

int Q5_CALL Q5_Scan(float startX, float startY, float endX, float endY) {
    return RunExport(
        Q5_EXPORT_SITE("Q5_Scan"),
        [&](ContextQ5T& context) {
            context.Record("Q5_Scan", {AsContextParameter(startX), AsContextParameter(startY),
                                       AsContextParameter(endX), AsContextParameter(endY)});
            context.Validate();
            context.SDK().Q5_Scan(UserPosition(startX, startY), UserPosition(endX, endY));
            return context.SDK().GetLastError().Code();
        },
        StoredCode);
}

int Q5_CALL Q5_SynchronizeWhitebases(float* whiteBase) {
    return RunExport(
        Q5_EXPORT_SITE("Q5_SynchronizeWhitebases"),
        [&](ContextQ5T& context) {
            context.Record("Q5_SynchronizeWhitebases", {AsContextParameter(whiteBase)});
            context.Validate();
            context.SDK().Q5_SynchronizeWhitebases(whiteBase);
            return context.SDK().GetLastError().Code();
        },
        StoredCode);
}
