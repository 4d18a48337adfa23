// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Varneth::DeviceDriver::Q5T::Communication {

/// Kind of an answer frame, from its second character.
enum AcknowledgeKind : int32_t {
    Accepted = 0,     // '!' taken; its completion answer follows
    Rejected = 1,     // '&' refused
    Busy = 2,         // '#'
    Completed = 3,    // '$' final answer, with data when the record expects it
    NoAcknowledge = 4 // anything else; also the state of a fresh record
};

/// One table command: its letters and parameters, the time-outs and retries of its
/// exchange, and the outcome collected from the controller's answers.
class q5TableComCommand {
public:
    /// `subCommand` blank (0x20) for a one-letter command. Time-outs 2000 ms.
    q5TableComCommand(char command, char subCommand, int32_t answerLength);
    q5TableComCommand(const q5TableComCommand&) = default;
    q5TableComCommand& operator=(const q5TableComCommand&) = default;
    virtual ~q5TableComCommand();

    /// Letters blank, errorCode 255, vectors emptied, NoAcknowledge, retries 0,
    /// retryDelay 500; answerLength and the time-outs are kept.
    void Clear();
    std::string GetParameters() const;
    void SetParameters(const std::string& text);
    std::string GetAnswer() const;
    void SetAnswer(const std::string& text);
    static AcknowledgeKind AcknowledgeFromChar(char c);

    char command;
    char subCommand;
    uint8_t errorCode;
    int32_t answerLength;
    std::vector<uint8_t> parameters;
    std::vector<uint8_t> answer;
    uint32_t replyTimeout;
    uint32_t completionTimeout;
    AcknowledgeKind acknowledge;
    int32_t retries;
    uint32_t retryDelay;
};

} // namespace Varneth::DeviceDriver::Q5T::Communication
