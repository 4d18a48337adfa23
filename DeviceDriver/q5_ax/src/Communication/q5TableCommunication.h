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
    /// GeneralCommunicationException "Not matching acknowledge." after its header; when it
    /// belongs to `running` (a move started earlier and not yet ended, with as many letters
    /// as `command`), it is first read whole into that record, so that the move's end is
    /// not waited for in vain.
    void ParseCommand(q5TableComCommand& command, q5TableComCommand* running = nullptr);
    /// Reads answers until one belongs to `command`, at most five; answers for other
    /// commands are skipped (those of `running` kept in it, as in ParseCommand).
    void ReadCommand(q5TableComCommand& command, q5TableComCommand* running = nullptr);
    void SendAndReceive(q5TableComCommand& command, q5TableComCommand* running = nullptr);
    void Receive(q5TableComCommand& command);
    void SendAndReceive2(q5TableComCommand& command, q5TableComCommand* running = nullptr);

protected:
    LinkPointer link_;

private:
    /// The header's echoed letters are those of `command`.
    static bool Echoes(const std::string& header, const q5TableComCommand& command);
    /// Reads the rest of an answer whose header is `text` (error character at `p`) with the
    /// reader's time-outs, checks it and stores its outcome in `target`.
    void FinishAnswer(std::string& text, AcknowledgeKind kind, size_t p, q5TableComCommand& target,
                      const q5TableComCommand& reader);
};

} // namespace Varneth::DeviceDriver::Q5T::Communication
