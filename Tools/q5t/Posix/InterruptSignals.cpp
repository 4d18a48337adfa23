// SPDX-License-Identifier: MIT
#include "InterruptSignals.h"

#include <csignal>
#include <signal.h>

namespace Varneth::Tools::q5t {

namespace {

// Written by the handler, read by q5t between library calls.
volatile std::sig_atomic_t received = 0;

extern "C" void NoteSignal(int signal) {
    if (received == 0) {
        received = signal;
    }
}

} // namespace

struct InterruptSignals::Saved {
    struct sigaction interrupt {};
    struct sigaction terminate {};
};

InterruptSignals::InterruptSignals() : saved_(std::make_unique<Saved>()) {
    received = 0;
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    // The library's own system calls (USB transfers, waits) go on as if nothing happened.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &saved_->interrupt);
    sigaction(SIGTERM, &action, &saved_->terminate);
}

InterruptSignals::~InterruptSignals() {
    sigaction(SIGINT, &saved_->interrupt, nullptr);
    sigaction(SIGTERM, &saved_->terminate, nullptr);
}

InterruptSignals::Kind InterruptSignals::Received() {
    switch (received) {
    case SIGINT:
        return Kind::Interrupt;
    case SIGTERM:
        return Kind::Terminate;
    default:
        return Kind::None;
    }
}

} // namespace Varneth::Tools::q5t
