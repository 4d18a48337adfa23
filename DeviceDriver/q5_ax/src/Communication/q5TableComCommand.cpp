// SPDX-License-Identifier: MIT
#include "Communication/q5TableComCommand.h"

#include "Utilities/Exceptions/Guard.h"

namespace Varneth::DeviceDriver::Q5T::Communication {

namespace {
constexpr char Blank = ' ';
constexpr uint32_t DefaultTimeoutMs = 2000;
constexpr uint32_t DefaultRetryDelayMs = 500;
constexpr uint8_t NoErrorCode = 255;
} // namespace

q5TableComCommand::q5TableComCommand(char command_, char subCommand_, int32_t answerLength_)
    : command(Blank), subCommand(Blank), errorCode(NoErrorCode), answerLength(answerLength_),
      replyTimeout(DefaultTimeoutMs), completionTimeout(DefaultTimeoutMs),
      acknowledge(NoAcknowledge), retries(0), retryDelay(DefaultRetryDelayMs) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComCommand::q5TableComCommand")
    Clear();
    command = command_;
    subCommand = subCommand_;
    Q5_CATCH()
}

q5TableComCommand::~q5TableComCommand() = default;

void q5TableComCommand::Clear() {
    command = Blank;
    subCommand = Blank;
    errorCode = NoErrorCode;
    parameters.clear();
    answer.clear();
    acknowledge = NoAcknowledge;
    retries = 0;
    retryDelay = DefaultRetryDelayMs;
}

std::string q5TableComCommand::GetParameters() const {
    return std::string(parameters.begin(), parameters.end());
}

void q5TableComCommand::SetParameters(const std::string& text) {
    parameters.assign(text.begin(), text.end());
}

std::string q5TableComCommand::GetAnswer() const {
    return std::string(answer.begin(), answer.end());
}

void q5TableComCommand::SetAnswer(const std::string& text) {
    answer.assign(text.begin(), text.end());
}

AcknowledgeKind q5TableComCommand::AcknowledgeFromChar(char c) {
    switch (c) {
    case '!':
        return Accepted;
    case '&':
        return Rejected;
    case '#':
        return Busy;
    case '$':
        return Completed;
    default:
        return NoAcknowledge;
    }
}

} // namespace Varneth::DeviceDriver::Q5T::Communication
