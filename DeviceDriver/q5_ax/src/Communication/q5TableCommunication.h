// SPDX-License-Identifier: MIT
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
    /// Reads one answer frame into `command`. An answer for another command fails with
    /// GeneralCommunicationException "Not matching acknowledge." after its header, the rest
    /// left for the next header read to skip. When that header is the whole of an error
    /// answer to `running` (a move started earlier and not yet ended, with as many letters
    /// as `command`: the controller ends a move it cannot make at once), the error is kept
    /// in that record, so that the move's end is not waited for in vain.
    void ParseCommand(q5TableComCommand& command, q5TableComCommand* running = nullptr);
    /// Reads answers until one belongs to `command`, at most five; answers for other
    /// commands are skipped (an error answer of `running` kept in it, as in ParseCommand).
    void ReadCommand(q5TableComCommand& command, q5TableComCommand* running = nullptr);
    void SendAndReceive(q5TableComCommand& command, q5TableComCommand* running = nullptr);
    void Receive(q5TableComCommand& command);
    void SendAndReceive2(q5TableComCommand& command, q5TableComCommand* running = nullptr);

protected:
    LinkPointer link_;

private:
    /// The header's echoed letters are those of `command`.
    static bool Echoes(const std::string& header, const q5TableComCommand& command);
    /// Stores in `running` the error of a Completed answer whose `header` (the header read,
    /// checksum included) echoes its letters and carries a valid checksum and an error
    /// character other than 0; anything else leaves it alone.
    static void KeepMoveError(const std::string& header, AcknowledgeKind kind,
                              q5TableComCommand& running);
};

} // namespace Varneth::DeviceDriver::Q5T::Communication
