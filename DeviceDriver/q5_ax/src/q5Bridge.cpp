// SPDX-License-Identifier: MIT
#include "q5Bridge.h"

#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/BestEffort.h"
#include "Utilities/Tools/LexicalCast.h"
#include "ostrel.h"
#include "q5TableExceptions.h"
#include "q5TableIds.h"

namespace Varneth::DeviceDriver::Q5T {

using Utilities::Tools::LibraryLoader;
using Utilities::Tools::SmartPointer;

// The instrument SDK's functions that the bridge resolves: exported name, result, parameters.
#define Q5_INSTRUMENT_FUNCTIONS(X)                                                                 \
    X(Q5_IsConnected, int, ())                                                                     \
    X(Q5_KeyPressed, int, ())                                                                      \
    X(Q5_GetNumberOfAvailableSamples, int, ())                                                     \
    X(Q5_Calibrate, int, ())                                                                       \
    X(Q5_TriggerMeasurement, int, ())                                                              \
    X(Q5_TriggerCountedScan, int, (int))                                                           \
    X(Q5_GetSpectrum, int, (float*, int))                                                          \
    X(Q5_GetTriStimulus, int, (float*, int))                                                       \
    X(Q5_GetDensities, int, (float*, int*, int))                                                   \
    X(Q5_GetDensity, int, (float*, int))                                                           \
    X(Q5_SetSubstrate, int, (float*))                                                              \
    X(Q5_SetOption, int, (const char*, const char*))                                               \
    X(Q5_GetOption, const char*, (const char*))                                                    \
    X(Q5_RegisterErrorHandler, OstrelErrorHandler, (OstrelErrorHandler))                           \
    X(Q5_RegisterDeviceMessageHandler, OstrelDeviceMessageHandler, (OstrelDeviceMessageHandler))   \
    X(Q5_Private, int, (int, void*))

struct q5Bridge::Functions {
#define Q5_FUNCTION_MEMBER(name, result, parameters) result(OSTREL_CALL* name) parameters = nullptr;
    Q5_INSTRUMENT_FUNCTIONS(Q5_FUNCTION_MEMBER)
#undef Q5_FUNCTION_MEMBER

    bool Complete() const {
#define Q5_FUNCTION_PRESENT(name, result, parameters) &&name != nullptr
        return true Q5_INSTRUMENT_FUNCTIONS(Q5_FUNCTION_PRESENT);
#undef Q5_FUNCTION_PRESENT
    }
};

namespace {

SmartPointer<q5Bridge>& InstanceSlot() {
    static SmartPointer<q5Bridge> instance;
    return instance;
}

template <class Fn>
void ResolveInto(LibraryLoader& loader, const char* name, Fn& target) {
    target = reinterpret_cast<Fn>(loader.Resolve(name));
}

} // namespace

q5Bridge& q5Bridge::Instance() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Bridge::Instance")
    SmartPointer<q5Bridge>& slot = InstanceSlot();
    if (slot.IsNull())
        slot = SmartPointer<q5Bridge>(new q5Bridge());
    slot->ThrowIfInvalid();
    return *slot;
    Q5_CATCH()
}

void q5Bridge::UnloadInstance() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Bridge::UnloadInstance")
    InstanceSlot() = nullptr;
    Q5_CATCH()
}

q5Bridge::q5Bridge() : functions_(new Functions()) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Bridge::q5Bridge")
    try {
        loader_ = SmartPointer<LibraryLoader>(
            new LibraryLoader(LibraryLoader::PlatformFileName("ostrel"), 0));
        LibraryLoader& loader = *loader_;
        Functions& f = *functions_;
#define Q5_RESOLVE_FUNCTION(name, result, parameters) ResolveInto(loader, #name, f.name);
        Q5_INSTRUMENT_FUNCTIONS(Q5_RESOLVE_FUNCTION)
#undef Q5_RESOLVE_FUNCTION
    } catch (const Utilities::Exceptions::RuntimeException& e) {
        throw Q5LibraryException(e.what(),
                                 Q5_HERE("Varneth::DeviceDriver::Q5T::q5Bridge::LoadLibraryA"));
    } catch (...) {
        throw Q5LibraryException(Q5_MESSAGE_CANNOT_LOAD "q5C.framework.",
                                 Q5_HERE("Varneth::DeviceDriver::Q5T::q5Bridge::LoadLibraryA"));
    }
    ThrowIfInvalid();
    Q5_CATCH()
}

q5Bridge::~q5Bridge() = default;

void q5Bridge::ThrowIfInvalid() const {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Bridge::ThrowIfInvalid")
    if (!functions_->Complete())
        throw Q5LibraryException(Q5_MESSAGE_INCOMPLETE_INSTRUMENT_SDK, Q5_HERE());
    Q5_CATCH()
}

void Q5_CALL q5Bridge::ReportError(const char* functionName, int errorCode, const char* message) {
    SmartPointer<q5Bridge>& slot = InstanceSlot();
    if (slot.IsNull() || !slot->errorHandler_)
        return;
    try {
        slot->errorHandler_(functionName, errorCode, message);
    } catch (...) {
        // The instrument SDK's call ends first; the bridge throws this when it returns.
        if (!slot->pendingFailure_)
            slot->pendingFailure_ = std::current_exception();
    }
}

void q5Bridge::SetHandlers() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Bridge::SetHandlers")
    if (!handlersPending_)
        return;
    functions_->Q5_RegisterErrorHandler(errorHandler_ ? &ReportError : nullptr);
    functions_->Q5_RegisterDeviceMessageHandler(deviceMessageHandler_);
    handlersPending_ = false;
    Q5_CATCH()
}

int q5Bridge::Q5_IsConnected() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_IsConnected")
    SetHandlers();
    return Call(functions_->Q5_IsConnected);
    Q5_CATCH()
}

int q5Bridge::Q5_KeyPressed() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_KeyPressed")
    SetHandlers();
    return Call(functions_->Q5_KeyPressed);
    Q5_CATCH()
}

int q5Bridge::Q5_GetNumberOfAvailableSamples() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_GetNumberOfAvailableSamples")
    SetHandlers();
    return Call(functions_->Q5_GetNumberOfAvailableSamples);
    Q5_CATCH()
}

int q5Bridge::Q5_Calibrate() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_Calibrate")
    SetHandlers();
    return Call(functions_->Q5_Calibrate);
    Q5_CATCH()
}

int q5Bridge::Q5_TriggerMeasurement() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_TriggerMeasurement")
    SetHandlers();
    return Call(functions_->Q5_TriggerMeasurement);
    Q5_CATCH()
}

int q5Bridge::Q5_TriggerCountedScan(unsigned int count) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_TriggerCountedScan")
    SetHandlers();
    return Call(functions_->Q5_TriggerCountedScan, static_cast<int>(count));
    Q5_CATCH()
}

int q5Bridge::Q5_GetSpectrum(float* spectrum, int index) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_GetSpectrum")
    SetHandlers();
    return Call(functions_->Q5_GetSpectrum, spectrum, index);
    Q5_CATCH()
}

int q5Bridge::Q5_GetTriStimulus(float* tristimulus, int index) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_GetTriStimulus")
    SetHandlers();
    return Call(functions_->Q5_GetTriStimulus, tristimulus, index);
    Q5_CATCH()
}

int q5Bridge::Q5_GetDensities(float* densities, int* selected, int index) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_GetDensities")
    SetHandlers();
    return Call(functions_->Q5_GetDensities, densities, selected, index);
    Q5_CATCH()
}

int q5Bridge::Q5_GetDensity(float* density, int index) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_GetDensity")
    SetHandlers();
    return Call(functions_->Q5_GetDensity, density, index);
    Q5_CATCH()
}

int q5Bridge::Q5_SetSubstrate(float* substrate) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_SetSubstrate")
    SetHandlers();
    return Call(functions_->Q5_SetSubstrate, substrate);
    Q5_CATCH()
}

int q5Bridge::Q5_SetOption(const std::string& key, const std::string& value) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_SetOption")
    // The instrument SDK forgets its handlers on "Reset": register them again before the
    // next call rather than now, while the reset may still be under way.
    if (key == "Reset")
        handlersPending_ = true;
    else
        SetHandlers();
    return Call(functions_->Q5_SetOption, key.c_str(), value.c_str());
    Q5_CATCH()
}

std::string q5Bridge::Q5_GetOption(const std::string& key) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_GetOption")
    SetHandlers();
    // Callers always expect a text; an instrument SDK answering null has none to give.
    const char* text = Call(functions_->Q5_GetOption, key.c_str());
    return text ? std::string(text) : std::string();
    Q5_CATCH()
}

Q5ErrorHandler q5Bridge::Q5_RegisterErrorHandler(Q5ErrorHandler handler) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_RegisterErrorHandler")
    const Q5ErrorHandler previous = errorHandler_;
    errorHandler_ = handler;
    const Q5ErrorHandler before =
        functions_->Q5_RegisterErrorHandler(handler ? &ReportError : nullptr);
    return before == &ReportError ? previous : before;
    Q5_CATCH()
}

Q5DeviceMessageHandler q5Bridge::Q5_RegisterDeviceMessageHandler(Q5DeviceMessageHandler handler) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_RegisterDeviceMessageHandler")
    deviceMessageHandler_ = handler;
    return functions_->Q5_RegisterDeviceMessageHandler(handler);
    Q5_CATCH()
}

int q5Bridge::Q5_Private(int command, void* record) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_Private")
    return Call(functions_->Q5_Private, command, record);
    Q5_CATCH()
}

q5SpectraGuard::q5SpectraGuard() : q5SpectraGuard(true, true) {}

q5SpectraGuard::q5SpectraGuard(bool read, bool restore) : restore_(restore) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5SpectraGuard::q5SpectraGuard")
    if (read)
        ReadSpectra();
    Q5_CATCH()
}

q5SpectraGuard::~q5SpectraGuard() {
    if (!restore_)
        return;
    // A destructor may run while another failure unwinds; the samples are lost then, which
    // the caller's failure already reports.
    Utilities::Tools::BestEffort([this] {
        std::vector<float*> pointers;
        pointers.reserve(spectra_.size());
        for (auto& spectrum : spectra_)
            pointers.push_back(spectrum.data());
        OstrelSamplesRecord record{pointers.data(), static_cast<int32_t>(pointers.size())};
        q5Bridge::Instance().Q5_Private(OSTREL_PRIVATE_SAMPLES, &record);
    });
}

void q5SpectraGuard::ReadSpectra() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5SpectraGuard::ReadSpectra")
    q5Bridge& bridge = q5Bridge::Instance();
    const int count = bridge.Q5_GetNumberOfAvailableSamples();
    spectra_.clear();
    if (count <= 0)
        return;
    spectra_.assign(static_cast<size_t>(count), std::vector<float>(Ids::SpectralValues, 0.0f));
    for (int i = 0; i < count; ++i) {
        if (bridge.Q5_GetSpectrum(spectra_[static_cast<size_t>(i)].data(), i) != 0)
            throw ScanException("Can't get sample " +
                                    Utilities::Tools::lexical_cast<std::string>(i) + " in q5 SDK.",
                                Q5_HERE());
    }
    Q5_CATCH()
}

} // namespace Varneth::DeviceDriver::Q5T
