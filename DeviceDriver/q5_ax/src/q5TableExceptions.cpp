// SPDX-License-Identifier: MIT
#include "q5TableExceptions.h"

TableException::~TableException() = default;
Q5LibraryException::~Q5LibraryException() = default;
ScanException::~ScanException() = default;
CommunicationException::~CommunicationException() = default;
Q5NotConnectedException::~Q5NotConnectedException() = default;
Q5CalibrationFailedException::~Q5CalibrationFailedException() = default;
FirmwareException::~FirmwareException() = default;
DeviceErrorException::~DeviceErrorException() = default;
PositionNotReachedException::~PositionNotReachedException() = default;
IllegalPositionException::~IllegalPositionException() = default;
WhiteBaseException::~WhiteBaseException() = default;
EEPromException::~EEPromException() = default;
ProperyDataException::~ProperyDataException() = default;
GeneralCommunicationException::~GeneralCommunicationException() = default;
CommunicationTimeoutException::~CommunicationTimeoutException() = default;
CommunicationDataException::~CommunicationDataException() = default;
