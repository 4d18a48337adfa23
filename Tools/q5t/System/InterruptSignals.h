// SPDX-License-Identifier: MIT
#pragma once
#include "Failures/HostError.h"

#include <memory>

namespace Varneth::Tools::q5t {

/// Interrupts of q5t by the user or the system (SIGINT and SIGTERM; on Windows Ctrl-C,
/// Ctrl-Break and closing the console). They are only noted: the library call running when
/// one arrives ends as usual, and q5t stops at its next check (ThrowIfInterrupted), so that
/// the library's teardown can release the hold and switch the foil off and what was read
/// is kept. While an object of this class lives the interrupts are caught; its destruction
/// gives the signals back to what handled them before. An interrupt also ends a wait for
/// input (a read from a terminal, a pipe or a FIFO) of the thread that made the object, so
/// that q5t never waits on past one. One implementation of the catching per operating
/// system (Posix/, Win32/).
class InterruptSignals {
public:
    enum class Kind { None, Interrupt, Terminate };

    /// Catches the interrupts from now on and forgets any noted before.
    InterruptSignals();
    ~InterruptSignals();
    InterruptSignals(const InterruptSignals&) = delete;
    InterruptSignals& operator=(const InterruptSignals&) = delete;

    /// The first interrupt noted since the catching began; None when there was none.
    static Kind Received();
    /// Throws Interrupted when an interrupt was noted.
    static void ThrowIfInterrupted();
    /// Does what the system does when an interrupt of `kind` (not None) comes while an
    /// object of this class lives: notes it and ends the wait for input that the thread which
    /// made the object may be blocked in. For tests of the platform halves.
    static void Deliver(Kind kind);

private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};

/// q5t stops for an interrupt. Its exit code is 130 for SIGINT, 143 for SIGTERM, as shells
/// report a program that such a signal ended.
class Interrupted : public HostError {
public:
    explicit Interrupted(InterruptSignals::Kind kind);
    InterruptSignals::Kind Kind() const { return kind_; }

private:
    InterruptSignals::Kind kind_;
};

} // namespace Varneth::Tools::q5t
