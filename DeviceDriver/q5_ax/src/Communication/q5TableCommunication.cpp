// SPDX-License-Identifier: MIT
#include "Communication/q5TableCommunication.h"

#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/Clock.h"
#include "Utilities/Tools/HexStringHelper.h"
#include "q5TableExceptions.h"

#include <algorithm>
#include <cctype>

namespace Varneth::DeviceDriver::Q5T::Communication {

using Utilities::Tools::Clock;
using Utilities::Tools::HexStringHelper;

namespace {

constexpr char Blank = ' ';
constexpr char CommandStart = ';';
constexpr char AnswerStart = ':';
constexpr char CarriageReturn = '\r';
// Answers for other commands are skipped, but no more than this many per record: a table
// that keeps talking about something else must not hold the caller forever.
constexpr int MaximumAnswers = 5;
// A time-out used up by skipped answers still gets this much for the answer that matters.
constexpr uint32_t MinimumLeftTimeoutMs = 10;

bool HasSubCommand(const q5TableComCommand& command) {
    return command.subCommand != Blank;
}

bool IsHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// The error character is one base-36 digit; letters count alike in either case.
bool DecodeErrorCharacter(char c, uint8_t& code) {
    if (c >= '0' && c <= '9')
        code = static_cast<uint8_t>(c - '0');
    else if (c >= 'A' && c <= 'Z')
        code = static_cast<uint8_t>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'z')
        code = static_cast<uint8_t>(c - 'a' + 10);
    else
        return false;
    return true;
}

uint32_t LeftAfter(uint32_t timeout, uint32_t spent, uint32_t saved) {
    return timeout >= spent ? timeout - spent : std::min(saved, MinimumLeftTimeoutMs);
}

} // namespace

q5TableCommunication::q5TableCommunication(LinkPointer link) : link_(link) {}

q5TableCommunication::~q5TableCommunication() = default;

uint8_t q5TableCommunication::CalculateChecksum(const std::string& text) {
    uint8_t sum = 0;
    for (char c : text)
        sum = static_cast<uint8_t>(sum - static_cast<uint8_t>(c));
    return sum;
}

bool q5TableCommunication::CheckChecksum(const std::string& text) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableCommunication::CheckChecksum")
    if (text.size() < 2)
        return false;
    const std::string digits = text.substr(text.size() - 2);
    // Digits the codec cannot read carry no value, so they cannot match either.
    if (!IsHexDigit(digits[0]) || !IsHexDigit(digits[1]))
        return false;
    return HexStringHelper::CharFromHexString(digits) ==
           CalculateChecksum(text.substr(0, text.size() - 2));
    Q5_CATCH()
}

std::string q5TableCommunication::FormatCommand(const q5TableComCommand& command) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableCommunication::FormatCommand")
    std::string frame(1, CommandStart);
    frame += command.command;
    if (HasSubCommand(command))
        frame += command.subCommand;
    frame += command.GetParameters();
    frame += HexStringHelper::ToHexString(CalculateChecksum(frame), 2);
    frame += CarriageReturn;
    return frame;
    Q5_CATCH()
}

void q5TableCommunication::SendCommand(const q5TableComCommand& command) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableCommunication::SendCommand")
    link_->WriteString(FormatCommand(command));
    Q5_CATCH()
}

std::string q5TableCommunication::ReceiveData(int32_t count, uint32_t timeoutMs) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableCommunication::ReceiveData")
    std::string data = link_->Read(count, timeoutMs);
    if (count > 0 && data.size() < static_cast<size_t>(count))
        throw CommunicationTimeoutException("Read timeout.", Q5_HERE());
    return data;
    Q5_CATCH()
}

void q5TableCommunication::ParseCommand(q5TableComCommand& command, q5TableComCommand* running) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableCommunication::ParseCommand")
    const bool sub = HasSubCommand(command);
    // After Accepted the controller is busy with the command itself: its next answer may
    // take as long as the command does.
    const uint32_t headerTimeout =
        command.acknowledge == Accepted ? command.completionTimeout : command.replyTimeout;

    std::string text = ReceiveData(sub ? 7 : 6, headerTimeout);
    // Stray bytes and the unread rest of an earlier answer: slide a window of the header's
    // length over the input until it starts with the start character.
    while (text[0] != AnswerStart) {
        std::string next;
        try {
            next = ReceiveData(1, headerTimeout);
        } catch (const CommunicationTimeoutException&) {
            throw CommunicationTimeoutException("Missing ':'.", Q5_HERE());
        }
        text.erase(0, 1);
        text += next;
    }

    const AcknowledgeKind kind = q5TableComCommand::AcknowledgeFromChar(text[1]);
    if (kind == NoAcknowledge)
        throw CommunicationDataException("No valid acknowledge.", Q5_HERE());
    const size_t p = sub ? 4 : 3;
    if (!Echoes(text, command)) {
        if (running)
            KeepMoveError(text, kind, *running);
        throw GeneralCommunicationException("Not matching acknowledge.", Q5_HERE());
    }

    if (kind == Completed)
        text += ReceiveData(command.answerLength + 1, command.completionTimeout);
    while (text.back() != CarriageReturn) {
        try {
            text += ReceiveData(1, command.replyTimeout);
        } catch (const CommunicationTimeoutException&) {
            throw CommunicationTimeoutException("Missing CR.", Q5_HERE());
        }
    }

    if (!CheckChecksum(text.substr(0, text.size() - 1)))
        throw CommunicationDataException("Checksum not valid.", Q5_HERE());

    if (text.size() - 3 > p) {
        uint8_t code = 0;
        if (!DecodeErrorCharacter(text[p], code))
            throw CommunicationDataException("Invalid error byte.", Q5_HERE());
        if (command.answerLength > 0)
            command.SetAnswer(text.substr(p + 1, static_cast<size_t>(command.answerLength)));
        command.errorCode = code;
    }
    command.acknowledge = kind;
    Q5_CATCH()
}

void q5TableCommunication::KeepMoveError(const std::string& header, AcknowledgeKind kind,
                                         q5TableComCommand& running) {
    // The controller ends at once, with an error, a move it cannot make (a target off the
    // table). Such an answer carries no data: its header read holds all of it but the CR,
    // so it is judged from the header alone, and nothing more is read than for any other
    // command's answer, whose rest the next header read skips.
    const size_t p = HasSubCommand(running) ? 4 : 3;
    if (kind != Completed || running.answerLength != 0 || header.size() != p + 3 ||
        !Echoes(header, running) || !CheckChecksum(header))
        return;
    uint8_t code = 0;
    if (!DecodeErrorCharacter(header[p], code) || code == 0)
        return;
    running.errorCode = code;
    running.acknowledge = Completed;
}

bool q5TableCommunication::Echoes(const std::string& header, const q5TableComCommand& command) {
    return header[2] == command.command &&
           (!HasSubCommand(command) || header[3] == command.subCommand);
}

void q5TableCommunication::ReadCommand(q5TableComCommand& command, q5TableComCommand* running) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableCommunication::ReadCommand")
    const uint32_t savedReply = command.replyTimeout;
    const uint32_t savedCompletion = command.completionTimeout;
    try {
        for (int attempt = 0; attempt < MaximumAnswers; ++attempt) {
            const uint32_t start = Clock::TickCount();
            try {
                ParseCommand(command, running);
                break;
            } catch (const GeneralCommunicationException&) {
                // A late answer to an earlier exchange: what it cost comes off the wait for
                // the answer that belongs to this record.
                const uint32_t spent = Clock::TickCount() - start;
                command.replyTimeout = LeftAfter(command.replyTimeout, spent, savedReply);
                command.completionTimeout =
                    LeftAfter(command.completionTimeout, spent, savedCompletion);
            }
        }
    } catch (...) {
        command.replyTimeout = savedReply;
        command.completionTimeout = savedCompletion;
        throw;
    }
    command.replyTimeout = savedReply;
    command.completionTimeout = savedCompletion;
    Q5_CATCH()
}

void q5TableCommunication::SendAndReceive(q5TableComCommand& command, q5TableComCommand* running) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableCommunication::SendAndReceive")
    SendCommand(command);
    ReadCommand(command, running);
    switch (command.acknowledge) {
    case Accepted:
    case Completed:
        return;
    case Rejected:
        throw GeneralCommunicationException("Invalid command (NAK).", Q5_HERE());
    case Busy:
        throw DeviceErrorException("Device busy.", Q5_HERE());
    default:
        throw GeneralCommunicationException("Unknown acknowledge.", Q5_HERE());
    }
    Q5_CATCH()
}

void q5TableCommunication::Receive(q5TableComCommand& command) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableCommunication::Receive")
    ReadCommand(command);
    Q5_CATCH()
}

void q5TableCommunication::SendAndReceive2(q5TableComCommand& command, q5TableComCommand* running) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableCommunication::SendAndReceive2")
    // Only a lost or garbled answer is worth sending again; a refusal or a busy table
    // would answer the same way.
    for (;;) {
        try {
            SendAndReceive(command, running);
            if (command.acknowledge == Accepted)
                ReadCommand(command, running);
            return;
        } catch (const CommunicationTimeoutException&) {
            if (--command.retries <= 0)
                throw;
        } catch (const CommunicationDataException&) {
            if (--command.retries <= 0)
                throw;
        }
        Clock::Sleep(command.retryDelay);
    }
    Q5_CATCH()
}

} // namespace Varneth::DeviceDriver::Q5T::Communication
