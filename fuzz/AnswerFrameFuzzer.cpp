// SPDX-License-Identifier: MIT
// Answer frames as the controller's side of the link delivers them: reading, re-synchronising,
// checking and matching one answer (ParseCommand), up to five (ReadCommand), and the whole
// exchange with its acknowledge judgement, completion wait and retries; now and then with a
// move under way, whose answer is read into its own record.
#include "Communication/q5TableCommunication.h"
#include "q5TableExceptions.h"
#include "support/FuzzUsb.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <typeinfo>

using q5fuzz::Require;
using Varneth::DeviceDriver::Q5T::Communication::AcknowledgeKind;
using Varneth::DeviceDriver::Q5T::Communication::q5TableComCommand;
using Varneth::DeviceDriver::Q5T::Communication::q5TableCommunication;
using Varneth::DeviceDriver::Q5T::LowLevel::SerialUSB;
using Varneth::DeviceDriver::Q5T::LowLevel::Usb;
using Varneth::Utilities::Tools::SmartPointer;

namespace {

enum Operation { Parse, Read, Exchange, FullExchange, OperationCount };

// Every failure an answer can cause, with the class it must be raised as; a link failure
// cannot happen on this converter.
struct Allowed {
    const char* message;
    bool (*isClass)(const std::exception&);
    bool parseOnly;
};

template <class T>
bool Is(const std::exception& e) {
    return dynamic_cast<const T*>(&e) != nullptr;
}

const Allowed AllowedFailures[] = {
    {"Read timeout.", Is<CommunicationTimeoutException>, false},
    {"Missing ':'.", Is<CommunicationTimeoutException>, false},
    {"Missing CR.", Is<CommunicationTimeoutException>, false},
    {"No valid acknowledge.", Is<CommunicationDataException>, false},
    {"Checksum not valid.", Is<CommunicationDataException>, false},
    {"Invalid error byte.", Is<CommunicationDataException>, false},
    {"Not matching acknowledge.", Is<GeneralCommunicationException>, true},
    {"Invalid command (NAK).", Is<GeneralCommunicationException>, false},
    {"Device busy.", Is<DeviceErrorException>, false},
    {"Unknown acknowledge.", Is<GeneralCommunicationException>, false},
};

void RequireKnownFailure(const std::exception& e, Operation operation) {
    for (const Allowed& a : AllowedFailures) {
        if (std::strcmp(e.what(), a.message) != 0)
            continue;
        Require(a.isClass(e), "failure raised with the wrong class");
        Require(!a.parseOnly || operation == Parse, "a foreign answer escaped ReadCommand");
        if (operation == Parse || operation == Read) {
            // Judging the acknowledge belongs to the exchange.
            Require(std::strcmp(a.message, "Invalid command (NAK).") != 0 &&
                        std::strcmp(a.message, "Device busy.") != 0 &&
                        std::strcmp(a.message, "Unknown acknowledge.") != 0,
                    "acknowledge judged while only reading");
        }
        return;
    }
    Require(false, e.what());
}

char CommandLetter(FuzzedDataProvider& in) {
    static const char Letters[] = "amrsdkhpfgcq";
    const uint8_t pick = in.ConsumeIntegral<uint8_t>();
    return pick < 192 ? Letters[pick % (sizeof Letters - 1)] : char(pick);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const auto operation = static_cast<Operation>(in.ConsumeIntegralInRange<int>(0, 3));
    const char letter = CommandLetter(in);
    const char sub = in.ConsumeBool() ? ' ' : char('0' + in.ConsumeIntegralInRange<int>(0, 9));
    const int32_t answerLength = in.ConsumeIntegralInRange<int32_t>(0, 48);
    const bool afterAccepted = in.ConsumeBool();
    const int32_t retries = in.ConsumeIntegralInRange<int32_t>(0, 3);
    const bool repair = in.ConsumeBool();
    // Sometimes a move is under way, whose own answer may come in between.
    const bool withRunning = in.ConsumeBool();
    const char runningSub = in.ConsumeBool() ? ' ' : '0';
    const std::string sizes = in.ConsumeRandomLengthString(16);
    std::string stream = in.ConsumeRemainingBytesAsString();
    if (repair)
        stream = q5fuzz::RepairChecksums(stream);

    auto* usb = new q5fuzz::FuzzUsb;
    const SmartPointer<Usb> device(usb);
    q5fuzz::QueueStream(*usb, stream, sizes);
    const SmartPointer<SerialUSB> link(new SerialUSB(device));
    link->OpenDevice(0);
    q5TableCommunication channel(link);

    q5TableComCommand record(letter, sub, answerLength);
    record.retries = retries;
    record.retryDelay = 100;
    if (afterAccepted && (operation == Parse || operation == Read))
        record.acknowledge = Varneth::DeviceDriver::Q5T::Communication::Accepted;
    const q5TableComCommand before = record;
    q5TableComCommand moving('m', runningSub, 0);
    q5TableComCommand* running = withRunning ? &moving : nullptr;

    try {
        switch (operation) {
        case Parse:
            channel.ParseCommand(record, running);
            Require(record.acknowledge != Varneth::DeviceDriver::Q5T::Communication::NoAcknowledge,
                    "an accepted answer left no acknowledge");
            break;
        case Read:
            channel.ReadCommand(record, running);
            break;
        case Exchange:
            channel.SendAndReceive(record, running);
            break;
        case FullExchange:
        case OperationCount:
            channel.SendAndReceive2(record, running);
            break;
        }
        Require(record.errorCode == 255 || record.errorCode <= 35, "error code beyond base 36");
        Require(record.answer.size() <= size_t(answerLength), "answer longer than expected");
        if (record.errorCode == 255)
            Require(record.answer.empty(), "data without an error character");
        // The completion wait does not judge the kind of its answer; the first one is.
        if (operation == Exchange) {
            const AcknowledgeKind kind = record.acknowledge;
            Require(kind == Varneth::DeviceDriver::Q5T::Communication::Accepted ||
                        kind == Varneth::DeviceDriver::Q5T::Communication::Completed,
                    "an exchange succeeded without Accepted or Completed");
        }
    } catch (const std::exception& e) {
        RequireKnownFailure(e, operation);
    }
    // The failure paths restore what they must: the time-outs always, the acknowledge of a
    // failed single read.
    Require(record.replyTimeout == before.replyTimeout &&
                record.completionTimeout == before.completionTimeout,
            "time-outs not restored");
    Require(record.command == letter && record.subCommand == sub, "letters changed");
    Require(moving.command == 'm' && moving.subCommand == runningSub,
            "the running record's letters changed");
    Require(moving.errorCode == 255 || moving.errorCode <= 35,
            "the running record's error code beyond base 36");

    // What went out is the record's frame, once per send, and never more sends than allowed.
    const std::string frame = q5TableCommunication::FormatCommand(record);
    const std::string& written = usb->Written();
    if (operation == Parse || operation == Read) {
        Require(written.empty(), "a read sent something");
    } else {
        const size_t sends = written.size() / frame.size();
        Require(sends * frame.size() == written.size() && sends >= 1, "partial frame written");
        for (size_t i = 0; i < sends; ++i)
            Require(written.compare(i * frame.size(), frame.size(), frame) == 0,
                    "written bytes are not the record's frame");
        const size_t allowed = operation == FullExchange && retries > 1 ? size_t(retries) : 1;
        Require(sends <= allowed, "more sends than retries allow");
    }
    return 0;
}
