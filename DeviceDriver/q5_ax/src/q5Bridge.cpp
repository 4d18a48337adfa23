#include "q5Bridge.h"

#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/LexicalCast.h"
#include "ostrel.h"
#include "q5TableExceptions.h"

namespace Varneth::DeviceDriver::Q5T {

using Utilities::Tools::LibraryLoader;
using Utilities::Tools::SmartPointer;

struct q5Bridge::Functions {
    int(OSTREL_CALL* isConnected)() = nullptr;
    int(OSTREL_CALL* keyPressed)() = nullptr;
    int(OSTREL_CALL* getNumberOfAvailableSamples)() = nullptr;
    int(OSTREL_CALL* calibrate)() = nullptr;
    int(OSTREL_CALL* triggerMeasurement)() = nullptr;
    int(OSTREL_CALL* triggerCountedScan)(int) = nullptr;
    int(OSTREL_CALL* getSpectrum)(float*, int) = nullptr;
    int(OSTREL_CALL* getTriStimulus)(float*, int) = nullptr;
    int(OSTREL_CALL* getDensities)(float*, int*, int) = nullptr;
    int(OSTREL_CALL* getDensity)(float*, int) = nullptr;
    int(OSTREL_CALL* setSubstrate)(float*) = nullptr;
    int(OSTREL_CALL* setOption)(const char*, const char*) = nullptr;
    const char*(OSTREL_CALL* getOption)(const char*) = nullptr;
    OstrelErrorHandler(OSTREL_CALL* registerErrorHandler)(OstrelErrorHandler) = nullptr;
    OstrelDeviceMessageHandler(OSTREL_CALL* registerDeviceMessageHandler)(
        OstrelDeviceMessageHandler) = nullptr;
    int(OSTREL_CALL* privateCommand)(int, void*) = nullptr;

    bool Complete() const {
        return isConnected && keyPressed && getNumberOfAvailableSamples && calibrate &&
               triggerMeasurement && triggerCountedScan && getSpectrum && getTriStimulus &&
               getDensities && getDensity && setSubstrate && setOption && getOption &&
               registerErrorHandler && registerDeviceMessageHandler && privateCommand;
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
    Q5_TRY
    SmartPointer<q5Bridge>& slot = InstanceSlot();
    if (slot.IsNull())
        slot = SmartPointer<q5Bridge>(new q5Bridge());
    slot->ThrowIfInvalid();
    return *slot;
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5Bridge::Instance")
}

void q5Bridge::UnloadInstance() {
    Q5_TRY
    InstanceSlot() = nullptr;
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5Bridge::UnloadInstance")
}

q5Bridge::q5Bridge() : functions_(new Functions()) {
    Q5_TRY
    try {
        loader_ = SmartPointer<LibraryLoader>(
            new LibraryLoader(LibraryLoader::PlatformFileName("ostrel"), 0));
        LibraryLoader& loader = *loader_;
        Functions& f = *functions_;
        ResolveInto(loader, "Q5_IsConnected", f.isConnected);
        ResolveInto(loader, "Q5_KeyPressed", f.keyPressed);
        ResolveInto(loader, "Q5_GetNumberOfAvailableSamples", f.getNumberOfAvailableSamples);
        ResolveInto(loader, "Q5_Calibrate", f.calibrate);
        ResolveInto(loader, "Q5_TriggerMeasurement", f.triggerMeasurement);
        ResolveInto(loader, "Q5_TriggerCountedScan", f.triggerCountedScan);
        ResolveInto(loader, "Q5_GetSpectrum", f.getSpectrum);
        ResolveInto(loader, "Q5_GetTriStimulus", f.getTriStimulus);
        ResolveInto(loader, "Q5_GetDensities", f.getDensities);
        ResolveInto(loader, "Q5_GetDensity", f.getDensity);
        ResolveInto(loader, "Q5_SetSubstrate", f.setSubstrate);
        ResolveInto(loader, "Q5_SetOption", f.setOption);
        ResolveInto(loader, "Q5_GetOption", f.getOption);
        ResolveInto(loader, "Q5_RegisterErrorHandler", f.registerErrorHandler);
        ResolveInto(loader, "Q5_RegisterDeviceMessageHandler", f.registerDeviceMessageHandler);
        ResolveInto(loader, "Q5_Private", f.privateCommand);
    } catch (const Utilities::Exceptions::RuntimeException& e) {
        throw Q5LibraryException(e.what(),
                                 Q5_HERE("Varneth::DeviceDriver::Q5T::q5Bridge::LoadLibraryA"));
    } catch (...) {
        throw Q5LibraryException("Can't load q5C.framework.",
                                 Q5_HERE("Varneth::DeviceDriver::Q5T::q5Bridge::LoadLibraryA"));
    }
    ThrowIfInvalid();
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5Bridge::q5Bridge")
}

q5Bridge::~q5Bridge() = default;

void q5Bridge::ThrowIfInvalid() const {
    Q5_TRY
    if (!functions_->Complete())
        throw Q5LibraryException("Invalid q5SDK function pointer.",
                                 Q5_HERE("Varneth::DeviceDriver::Q5T::q5Bridge::ThrowIfInvalid"));
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5Bridge::ThrowIfInvalid")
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
    Q5_TRY
    if (!handlersPending_)
        return;
    functions_->registerErrorHandler(errorHandler_ ? &ReportError : nullptr);
    functions_->registerDeviceMessageHandler(deviceMessageHandler_);
    handlersPending_ = false;
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5Bridge::SetHandlers")
}

int q5Bridge::Q5_IsConnected() {
    Q5_TRY
    SetHandlers();
    return Call(functions_->isConnected);
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_IsConnected")
}

int q5Bridge::Q5_KeyPressed() {
    Q5_TRY
    SetHandlers();
    return Call(functions_->keyPressed);
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_KeyPressed")
}

int q5Bridge::Q5_GetNumberOfAvailableSamples() {
    Q5_TRY
    SetHandlers();
    return Call(functions_->getNumberOfAvailableSamples);
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_GetNumberOfAvailableSamples")
}

int q5Bridge::Q5_Calibrate() {
    Q5_TRY
    SetHandlers();
    return Call(functions_->calibrate);
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_Calibrate")
}

int q5Bridge::Q5_TriggerMeasurement() {
    Q5_TRY
    SetHandlers();
    return Call(functions_->triggerMeasurement);
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_TriggerMeasurement")
}

int q5Bridge::Q5_TriggerCountedScan(unsigned int count) {
    Q5_TRY
    SetHandlers();
    return Call(functions_->triggerCountedScan, static_cast<int>(count));
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_TriggerCountedScan")
}

int q5Bridge::Q5_GetSpectrum(float* spectrum, int index) {
    Q5_TRY
    SetHandlers();
    return Call(functions_->getSpectrum, spectrum, index);
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_GetSpectrum")
}

int q5Bridge::Q5_GetTriStimulus(float* tristimulus, int index) {
    Q5_TRY
    SetHandlers();
    return Call(functions_->getTriStimulus, tristimulus, index);
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_GetTriStimulus")
}

int q5Bridge::Q5_GetDensities(float* densities, int* selected, int index) {
    Q5_TRY
    SetHandlers();
    return Call(functions_->getDensities, densities, selected, index);
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_GetDensities")
}

int q5Bridge::Q5_GetDensity(float* density, int index) {
    Q5_TRY
    SetHandlers();
    return Call(functions_->getDensity, density, index);
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_GetDensity")
}

int q5Bridge::Q5_SetSubstrate(float* substrate) {
    Q5_TRY
    SetHandlers();
    return Call(functions_->setSubstrate, substrate);
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_SetSubstrate")
}

int q5Bridge::Q5_SetOption(const std::string& key, const std::string& value) {
    Q5_TRY
    // The instrument SDK forgets its handlers on "Reset": register them again before the
    // next call rather than now, while the reset may still be under way.
    if (key == "Reset")
        handlersPending_ = true;
    else
        SetHandlers();
    return Call(functions_->setOption, key.c_str(), value.c_str());
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_SetOption")
}

std::string q5Bridge::Q5_GetOption(const std::string& key) {
    Q5_TRY
    SetHandlers();
    // Callers always expect a text; an instrument SDK answering null has none to give.
    const char* text = Call(functions_->getOption, key.c_str());
    return text ? std::string(text) : std::string();
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_GetOption")
}

Q5ErrorHandler q5Bridge::Q5_RegisterErrorHandler(Q5ErrorHandler handler) {
    Q5_TRY
    const Q5ErrorHandler previous = errorHandler_;
    errorHandler_ = handler;
    const Q5ErrorHandler before =
        functions_->registerErrorHandler(handler ? &ReportError : nullptr);
    return before == &ReportError ? previous : before;
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_RegisterErrorHandler")
}

Q5DeviceMessageHandler q5Bridge::Q5_RegisterDeviceMessageHandler(Q5DeviceMessageHandler handler) {
    Q5_TRY
    deviceMessageHandler_ = handler;
    return functions_->registerDeviceMessageHandler(handler);
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_RegisterDeviceMessageHandler")
}

int q5Bridge::Q5_Private(int command, void* record) {
    Q5_TRY
    return Call(functions_->privateCommand, command, record);
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5Bridge::Q5_Private")
}

q5SpectraGuard::q5SpectraGuard() : q5SpectraGuard(true, true) {}

q5SpectraGuard::q5SpectraGuard(bool read, bool restore) : restore_(restore) {
    Q5_TRY
    if (read)
        ReadSpectra();
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5SpectraGuard::q5SpectraGuard")
}

q5SpectraGuard::~q5SpectraGuard() {
    if (!restore_)
        return;
    try {
        std::vector<float*> pointers;
        pointers.reserve(spectra_.size());
        for (auto& spectrum : spectra_)
            pointers.push_back(spectrum.data());
        OstrelSamplesRecord record{pointers.data(), static_cast<int32_t>(pointers.size())};
        q5Bridge::Instance().Q5_Private(OSTREL_PRIVATE_SAMPLES, &record);
    } catch (...) {
        // A destructor may run while another failure unwinds; the samples are lost then,
        // which the caller's failure already reports.
    }
}

void q5SpectraGuard::ReadSpectra() {
    Q5_TRY
    q5Bridge& bridge = q5Bridge::Instance();
    const int count = bridge.Q5_GetNumberOfAvailableSamples();
    spectra_.clear();
    if (count <= 0)
        return;
    spectra_.assign(static_cast<size_t>(count), std::vector<float>(36, 0.0f));
    for (int i = 0; i < count; ++i) {
        if (bridge.Q5_GetSpectrum(spectra_[static_cast<size_t>(i)].data(), i) != 0)
            throw ScanException("Can't get sample " +
                                    Utilities::Tools::lexical_cast<std::string>(i) + " in q5 SDK.",
                                Q5_HERE("Varneth::DeviceDriver::Q5T::q5SpectraGuard::ReadSpectra"));
    }
    Q5_CATCH("Varneth::DeviceDriver::Q5T::q5SpectraGuard::ReadSpectra")
}

} // namespace Varneth::DeviceDriver::Q5T
