// SPDX-License-Identifier: MIT
#pragma once
// The table's failure classes. Each carries a message and the location it was raised at.
#include "Utilities/Exceptions/Exceptions.h"

#define Q5_DECLARE_TABLE_EXCEPTION(Name, Base)                                                     \
    struct Name : public Base {                                                                    \
        Name(const std::string& message, const std::string& location) : Base(message, location) {} \
        ~Name() override;                                                                          \
    }

Q5_DECLARE_TABLE_EXCEPTION(TableException, Varneth::Utilities::Exceptions::RuntimeException);
Q5_DECLARE_TABLE_EXCEPTION(Q5LibraryException, TableException);
Q5_DECLARE_TABLE_EXCEPTION(ScanException, TableException);
Q5_DECLARE_TABLE_EXCEPTION(CommunicationException, TableException);
Q5_DECLARE_TABLE_EXCEPTION(Q5NotConnectedException, TableException);
Q5_DECLARE_TABLE_EXCEPTION(Q5CalibrationFailedException, TableException);
Q5_DECLARE_TABLE_EXCEPTION(FirmwareException, TableException);
Q5_DECLARE_TABLE_EXCEPTION(DeviceErrorException, TableException);
Q5_DECLARE_TABLE_EXCEPTION(PositionNotReachedException, TableException);
Q5_DECLARE_TABLE_EXCEPTION(IllegalPositionException, TableException);
Q5_DECLARE_TABLE_EXCEPTION(WhiteBaseException, TableException);
Q5_DECLARE_TABLE_EXCEPTION(EEPromException, TableException);
Q5_DECLARE_TABLE_EXCEPTION(ProperyDataException, TableException);
Q5_DECLARE_TABLE_EXCEPTION(GeneralCommunicationException, CommunicationException);
Q5_DECLARE_TABLE_EXCEPTION(CommunicationTimeoutException, CommunicationException);
Q5_DECLARE_TABLE_EXCEPTION(CommunicationDataException, CommunicationException);
