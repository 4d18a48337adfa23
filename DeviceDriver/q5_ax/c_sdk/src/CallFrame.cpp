#include "CallFrame.h"

#include "Utilities/Exceptions/TypeName.h"
#include "q5TableExceptions.h"

#include <exception>
#include <typeinfo>

using Varneth::DeviceDriver::Q5T::SDKError;
using Varneth::Utilities::Exceptions::ResourceException;

namespace {

SDKError& FrameLastError() {
    static SDKError error;
    return error;
}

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

const SDKError& StoredLastError() {
    if (ContextQ5T* context = ContextQ5T::Existing())
        return context->SDK().GetLastError();
    return FrameLastError();
}

void StoreLastError(const char* exportName, const SDKError& error) {
    if (ContextQ5T* context = ContextQ5T::Existing())
        context->SDK().SetLastError(exportName, error);
    else
        FrameLastError() = error;
}

void ResetFrameLastError() {
    FrameLastError() = SDKError();
}
