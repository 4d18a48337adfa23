// SPDX-License-Identifier: MIT
#include "Sandbox.h"

#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/BestEffort.h"
#include "q5Bridge.h"
#include "q5DeviceMessageSlot.h"

#include <cstring>
#include <utility>

using Varneth::DeviceDriver::Q5T::q5Bridge;
using Varneth::DeviceDriver::Q5T::q5DeviceMessageSlot;
using Varneth::DeviceDriver::Q5T::q5TableSDK;
using Varneth::DeviceDriver::Q5T::SDKError;
using Varneth::Utilities::Tools::SmartPointer;

namespace {

// What the library keeps between calls. Tearing it down releases the context (and with it
// the table) before the instrument SDK is unloaded, whatever order the other statics go in.
struct ProcessState {
    ProcessState() {
        // Touching the bridge's slot and the device messages' slot now constructs them
        // first, so that they outlive this state, which unloads the instrument SDK.
        q5Bridge::UnloadInstance();
        q5DeviceMessageSlot::Process();
    }
    ~ProcessState() {
        // Unloading the library: nobody is left to tell.
        Varneth::Utilities::Tools::BestEffort([this] {
            context = nullptr;
            q5Bridge::UnloadInstance();
        });
    }
    SmartPointer<ContextQ5T> context;
    // A reset left the instrument SDK loaded for a device message in progress.
    bool unloadPending = false;
};

ProcessState& State() {
    static ProcessState state;
    return state;
}

const char* const ResetRefusedText =
    "Reset All refused inside the device-message handler: the instrument SDK is still running "
    "the call that leads there";

} // namespace

ContextQ5T::ContextQ5T() : sdk_(new q5TableSDK()), validator_(new ContextValidatorQ5T()) {
    Q5_GUARD("ContextQ5T::ContextQ5T")
    sdk_->SetInternalErrorHandler(&q5TableSDK::InternalErrorHandler);
    sdk_->SetDeviceMessageHandler();
    Q5_CATCH()
}

ContextQ5T::~ContextQ5T() = default;

ContextQ5T& ContextQ5T::Get() {
    Q5_GUARD("ContextQ5T::Get")
    ProcessState& state = State();
    if (state.context.IsNull()) {
        if (std::exchange(state.unloadPending, false) &&
            !q5TableSDK::DeviceMessageDispatchRunning())
            q5Bridge::UnloadInstance();
        state.context = SmartPointer<ContextQ5T>(new ContextQ5T());
    }
    return *state.context;
    Q5_CATCH()
}

ContextQ5T* ContextQ5T::Existing() {
    return State().context.Get();
}

void ContextQ5T::Release() {
    Q5_GUARD("ContextQ5T::Release")
    State().context = nullptr;
    Q5_CATCH()
}

void ContextQ5T::ResetAll() {
    Q5_GUARD("ContextQ5T::ResetAll")
    if (q5TableSDK::InsideDeviceMessageDispatch())
        throw SDKError(Q5_ERROR_PARAMETER, ResetRefusedText, Q5_HERE());
    Release();
    q5TableSDK::ResetOptionState();
    // The instrument SDK's own reset failing is its business: the library's reset goes on
    // and the instrument SDK is unloaded all the same.
    Varneth::Utilities::Tools::BestEffort(
        [] { q5Bridge::Instance().Q5_SetOption("Reset", "All"); });
    // Unloading now would pull the code from under the instrument SDK's thread.
    if (q5TableSDK::DeviceMessageDispatchRunning())
        State().unloadPending = true;
    else
        q5Bridge::UnloadInstance();
    Q5_CATCH()
}

void ContextQ5T::Record(const char* functionName,
                        std::initializer_list<ContextParameter> parameters) {
    functionName_ = functionName;
    parameters_.fill(0);
    size_t slot = 0;
    for (ContextParameter parameter : parameters) {
        if (slot < parameters_.size())
            parameters_[slot++] = parameter;
    }
}

void ContextQ5T::Validate() {
    Q5_GUARD("ContextQ5T::Validate")
    validator_->Validate(functionName_, parameters_);
    Q5_CATCH()
}

ContextParameter AsContextParameter(int value) {
    return static_cast<ContextParameter>(static_cast<uint32_t>(value));
}

ContextParameter AsContextParameter(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
