// SPDX-License-Identifier: MIT
#include "CallFrame.h"

#include "Utilities/Exceptions/TypeName.h"
#include "Utilities/Tools/BestEffort.h"
#include "q5TableExceptions.h"

#include <exception>
#include <typeinfo>

using Varneth::DeviceDriver::Q5T::q5TableSDK;
using Varneth::DeviceDriver::Q5T::SDKError;
using Varneth::Utilities::Exceptions::ResourceException;
using Varneth::Utilities::Tools::RecursiveMutex;

namespace {

SDKError& FrameLastError() {
    static SDKError error;
    return error;
}

// Guarded by the exports' lock.
int exportsRunning = 0;

} // namespace

SDKError MapCurrentException() {
    try {
        throw;
    } catch (const PositionNotReachedException& e) {
        return SDKError(Q5_ERROR_POSITION_NOT_REACHED, e);
    } catch (const IllegalPositionException& e) {
        return SDKError(Q5_ERROR_ILLEGAL_POSITION, e);
    } catch (const GeneralCommunicationException& e) {
        return SDKError(Q5_ERROR_GENERAL_COMMUNICATION, e);
    } catch (const CommunicationTimeoutException& e) {
        return SDKError(Q5_ERROR_COMMUNICATION, e);
    } catch (const CommunicationDataException& e) {
        return SDKError(Q5_ERROR_COMMUNICATION, e);
    } catch (const DeviceErrorException& e) {
        return SDKError(Q5_ERROR_COMMUNICATION, e);
    } catch (const Q5NotConnectedException& e) {
        return SDKError(Q5_ERROR_NOT_CONNECTED, e);
    } catch (const Q5CalibrationFailedException& e) {
        return SDKError(Q5_ERROR_CALIBRATION, e);
    } catch (const WhiteBaseException& e) {
        return SDKError(Q5_ERROR_WHITE_BASE, e);
    } catch (const EEPromException& e) {
        return SDKError(Q5_ERROR_COMMUNICATION, e);
    } catch (const Q5LibraryException& e) {
        return SDKError(Q5_ERROR_LIBRARY, e);
    } catch (const ResourceException& e) {
        return SDKError(Q5_ERROR_PARAMETER, e);
    } catch (const SDKError& e) {
        return e;
    } catch (const std::exception& e) {
        return SDKError(Q5_ERROR_OTHER,
                        std::string(e.what()) + "\n" +
                            Varneth::Utilities::Exceptions::TypeName(typeid(e)) + "\n",
                        "");
    } catch (...) {
        return SDKError(Q5_ERROR_OTHER, "Unknown Exception occured", "");
    }
}

RecursiveMutex& ExportMutex() {
    static RecursiveMutex mutex;
    return mutex;
}

ContextQ5T& EnterContext() {
    return ContextQ5T::Get();
}

ExportNesting::ExportNesting() {
    ++exportsRunning;
}

ExportNesting::~ExportNesting() {
    --exportsRunning;
}

bool ExportNesting::Outermost() const {
    return exportsRunning == 1;
}

const SDKError& StoredLastError() {
    if (ContextQ5T* context = ContextQ5T::Existing())
        return context->SDK().GetLastError();
    return FrameLastError();
}

void StoreLastError(const char* exportName, const SDKError& error) {
    struct PutBack {
        const SDKError& error;
        ~PutBack() {
            // Out of memory copying the error: the calls' own error stays.
            Varneth::Utilities::Tools::BestEffort([this] { PutBackLastError(error); });
        }
    } putBack{error};
    // Without an SDK object no handler can be registered: the error is only kept.
    if (ContextQ5T* context = ContextQ5T::Existing())
        context->SDK().SetLastError(exportName, error);
    else
        FrameLastError() = error;
}

void PutBackLastError(const SDKError& error) {
    if (ContextQ5T* context = ContextQ5T::Existing())
        context->SDK().RestoreLastError(error);
    else
        FrameLastError() = error;
}

void ResetFrameLastError() {
    FrameLastError() = SDKError();
}
