// SPDX-License-Identifier: MIT
#pragma once
#include "Utilities/Tools/LibraryLoader.h"
#include "Utilities/Tools/SmartPointer.h"
#include "q5table.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace Varneth::DeviceDriver::Q5T {

/// The only way into the instrument SDK: loads it by name, resolves its sixteen functions,
/// checks them on every access, re-registers the host's handlers after the SDK's reset, and
/// forwards every call. One instance per process.
class q5Bridge {
public:
    /// The single instance, loading the instrument SDK on first use. Every access checks the
    /// function table (Q5LibraryException "Invalid q5SDK function pointer.").
    static q5Bridge& Instance();
    /// Drops the instance; the last release unloads the instrument SDK.
    static void UnloadInstance();

    q5Bridge();
    ~q5Bridge();
    q5Bridge(const q5Bridge&) = delete;
    q5Bridge& operator=(const q5Bridge&) = delete;

    int Q5_IsConnected();
    int Q5_KeyPressed();
    int Q5_GetNumberOfAvailableSamples();
    int Q5_Calibrate();
    int Q5_TriggerMeasurement();
    int Q5_TriggerCountedScan(unsigned int count);
    int Q5_GetSpectrum(float* spectrum, int index);
    int Q5_GetTriStimulus(float* tristimulus, int index);
    int Q5_GetDensities(float* densities, int* selected, int index);
    int Q5_GetDensity(float* density, int index);
    int Q5_SetSubstrate(float* substrate);
    int Q5_SetOption(const std::string& key, const std::string& value);
    std::string Q5_GetOption(const std::string& key);
    Q5ErrorHandler Q5_RegisterErrorHandler(Q5ErrorHandler handler);
    Q5DeviceMessageHandler Q5_RegisterDeviceMessageHandler(Q5DeviceMessageHandler handler);
    int Q5_Private(int command, void* record);

private:
    /// The handler the instrument SDK calls: it runs the stored error handler and keeps what
    /// that throws for Call, so that no exception unwinds through the instrument SDK's
    /// frames (a library of another compiler and runtime, which cannot be unwound).
    static void Q5_CALL ReportError(const char* functionName, int errorCode, const char* message);

    /// Calls into the instrument SDK; a failure its error handler raised during the call is
    /// thrown once the call has returned. Nested calls (the handler may ask the instrument
    /// SDK for details) keep their own.
    template <class Fn, class... Args>
    auto Call(Fn function, Args... args) {
        std::exception_ptr outer = std::exchange(pendingFailure_, nullptr);
        auto result = function(args...);
        if (std::exception_ptr failure = std::exchange(pendingFailure_, outer))
            std::rethrow_exception(failure);
        return result;
    }

    void ThrowIfInvalid() const;
    void SetHandlers();

    struct Functions;
    Utilities::Tools::SmartPointer<Utilities::Tools::LibraryLoader> loader_;
    Q5ErrorHandler errorHandler_ = nullptr;
    Q5DeviceMessageHandler deviceMessageHandler_ = nullptr;
    bool handlersPending_ = true;
    std::exception_ptr pendingFailure_;
    Utilities::Tools::SmartPointer<Functions> functions_;
};

/// Saves the instrument SDK's stored samples and writes them back at destruction, so that
/// the table's own measurements never replace the host's samples.
class q5SpectraGuard {
public:
    /// Reads now and restores at destruction.
    q5SpectraGuard();
    q5SpectraGuard(bool read, bool restore);
    ~q5SpectraGuard();
    q5SpectraGuard(const q5SpectraGuard&) = delete;
    q5SpectraGuard& operator=(const q5SpectraGuard&) = delete;

    /// ScanException "Can't get sample <i> in q5 SDK." when a read fails.
    void ReadSpectra();

private:
    bool restore_;
    std::vector<std::vector<float>> spectra_;
};

} // namespace Varneth::DeviceDriver::Q5T
