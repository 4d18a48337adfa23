// SPDX-License-Identifier: MIT
#pragma once
// The call frame that every export runs: last error cleared, the call recorded and
// validated in the context, the SDK object called; a failure passing the inner guard gets
// the export's location, and the outer guard turns it into a code, the stored last error
// and a call of the host's error handler.
#include "SDKError.h"
#include "Sandbox.h"
#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/RecursiveMutex.h"

/// Where an export's guard stands, for the location it adds to a passing failure.
struct ExportSite {
    const char* name;
    const char* file;
    int line;
};

#define Q5_EXPORT_SITE(name)                                                                       \
    ExportSite {                                                                                   \
        name, __FILE__, __LINE__                                                                   \
    }

/// The stored error for the failure being handled, by the mapping table of the exports:
/// table failures by class, SDKError as it is, other standard failures code 9 with their
/// text and class name, anything else code 9 "Unknown Exception occured".
Varneth::DeviceDriver::Q5T::SDKError MapCurrentException();

/// The one lock of the exports. Every export holds it for its whole call, so that calls from
/// several threads take turns; the thread holding it may take it again, so that a handler
/// may call the library. The device-message dispatch never takes it.
Varneth::Utilities::Tools::RecursiveMutex& ExportMutex();

/// The context for a call (ContextQ5T::Get).
ContextQ5T& EnterContext();

/// Counts the exports running on the thread that holds the lock: a handler's calls run
/// inside the call that ran the handler.
class ExportNesting {
public:
    ExportNesting();
    ~ExportNesting();
    ExportNesting(const ExportNesting&) = delete;
    ExportNesting& operator=(const ExportNesting&) = delete;
    /// Not inside another export.
    bool Outermost() const;
};

/// The last error, wherever it lives: in the SDK object, or, while no SDK object could be
/// created (the instrument SDK missing), in the frame's own slot.
const Varneth::DeviceDriver::Q5T::SDKError& StoredLastError();

/// Stores the error as the last error and calls the host's error handler (there is none
/// while no SDK object exists), whose Q5SDK::Exception is the one failure that leaves an
/// export. Calls that the handler makes
/// replace the last error; it is put back when the handler returns or throws.
void StoreLastError(const char* exportName, const Varneth::DeviceDriver::Q5T::SDKError& error);

/// Makes the error the last error again, in the SDK object or, while there is none, in the
/// frame's own slot; the handler is not called.
void PutBackLastError(const Varneth::DeviceDriver::Q5T::SDKError& error);

/// Clears the frame's own slot (the SDK object's is cleared inside RunExport).
void ResetFrameLastError();

/// Runs body(context) in the two guards; after a failure, onFailure(stored error) gives
/// the export's result.
template <class Body, class OnFailure>
auto RunExport(const ExportSite& site, Body&& body, OnFailure&& onFailure)
    -> decltype(body(std::declval<ContextQ5T&>())) {
    const Varneth::Utilities::Tools::RecursiveMutexLock lock(ExportMutex());
    const ExportNesting nesting;
    try {
        try {
            ResetFrameLastError();
            ContextQ5T& context = EnterContext();
            if (nesting.Outermost())
                context.SDK().TakeDeviceMessages();
            context.SDK().ResetLastError();
            return body(context);
        } catch (...) {
            Varneth::Utilities::Exceptions::RethrowWithLocation(site.name, site.file, site.line);
        }
    } catch (...) {
        const Varneth::DeviceDriver::Q5T::SDKError error = MapCurrentException();
        StoreLastError(site.name, error);
        return onFailure(error);
    }
}

/// The result of the exports that return the stored last error's code.
inline int StoredCode(const Varneth::DeviceDriver::Q5T::SDKError& error) {
    return error.Code();
}
