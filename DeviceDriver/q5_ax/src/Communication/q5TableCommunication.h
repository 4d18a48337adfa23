#pragma once
#include "Communication/q5TableComCommand.h"
#include "SerialUSB/SerialUSB.h"
#include "Utilities/Tools/SmartPointer.h"

#include <cstdint>
#include <string>

namespace Varneth::DeviceDriver::Q5T::Communication {

/// Framing and exchange with the table's controller over a shared serial link: command
/// frames with checksum, answer frames read, re-synchronised, checked and matched to their
/// record, and the full exchange with completion wait and retries. Base of the command groups.
class q5TableCommunication {
public:
    using LinkPointer = Utilities::Tools::SmartPointer<LowLevel::SerialUSB>;

    explicit q5TableCommunication(LinkPointer link);
    virtual ~q5TableCommunication();

    /// Two's complement of the 8-bit sum of the bytes.
    static uint8_t CalculateChecksum(const std::string& text);
    /// `text` is an answer frame without its CR.
    static bool CheckChecksum(const std::string& text);
    static std::string FormatCommand(const q5TableComCommand& command);

    void SendCommand(const q5TableComCommand& command);
    /// Exactly `count` characters or CommunicationTimeoutException "Read timeout.".
    std::string ReceiveData(int32_t count, uint32_t timeoutMs);
    void ParseCommand(q5TableComCommand& command);
    void ReadCommand(q5TableComCommand& command);
    void SendAndReceive(q5TableComCommand& command);
    void Receive(q5TableComCommand& command);
    void SendAndReceive2(q5TableComCommand& command);

protected:
    LinkPointer link_;
};

} // namespace Varneth::DeviceDriver::Q5T::Communication
