// SPDX-License-Identifier: MIT
#pragma once
#include "Utilities/Tools/SmartPointer.h"
#include "Validator.h"
#include "q5TableSDK.h"

#include <initializer_list>
#include <string>

/// The process-wide call context: the export being called with its parameters, the one SDK
/// object and the validator. Created by the first export, released by a full reset and at
/// unload.
class ContextQ5T {
public:
    /// Creates the SDK object and the validator, then gives the instrument SDK the SDK
    /// object's handlers, which loads the instrument SDK. A failure leaves nothing behind.
    ContextQ5T();
    ~ContextQ5T();
    ContextQ5T(const ContextQ5T&) = delete;
    ContextQ5T& operator=(const ContextQ5T&) = delete;

    /// The context, created on first use; a failed creation is tried again next time. An
    /// unload of the instrument SDK that a reset had to leave for later is done first.
    static ContextQ5T& Get();
    /// Null when no context exists (never creates one).
    static ContextQ5T* Existing();
    /// Destroys the context with its SDK object.
    static void Release();
    /// "Reset" "All": the context goes, then the instrument SDK is reset and unloaded. Inside
    /// the device-message handler it is refused (SDKError code 10), since the instrument
    /// SDK is still running the call that leads there. While another thread is inside that
    /// handler the unload waits for the next Get, and is given up when the handler is still
    /// running then (the instrument SDK stays loaded, reset).
    static void ResetAll();

    /// Records the call; unnamed slots hold 0.
    void Record(const char* functionName, std::initializer_list<ContextParameter> parameters);
    void Validate();
    Varneth::DeviceDriver::Q5T::q5TableSDK& SDK() { return *sdk_; }

private:
    std::string functionName_;
    ContextParameters parameters_{};
    Varneth::Utilities::Tools::SmartPointer<Varneth::DeviceDriver::Q5T::q5TableSDK> sdk_;
    Varneth::Utilities::Tools::SmartPointer<ContextValidatorQ5T> validator_;
};

/// A parameter as recorded in a context slot.
template <class T>
ContextParameter AsContextParameter(T* pointer) {
    return reinterpret_cast<ContextParameter>(pointer);
}
ContextParameter AsContextParameter(int value);
ContextParameter AsContextParameter(float value);
