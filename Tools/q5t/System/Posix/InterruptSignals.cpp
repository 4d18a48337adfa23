// SPDX-License-Identifier: MIT
#include "System/InterruptSignals.h"

#include <csignal>
#include <pthread.h>
#include <signal.h>

namespace Varneth::Tools::q5t {

namespace {

// Written by the handler, read by q5t between library calls.
volatile std::sig_atomic_t received = 0;
// The thread that caught the interrupts: q5t's, whose waits the signal must cut short.
pthread_t catcher;

extern "C" void NoteSignal(int signal) {
    if (received == 0) {
        received = signal;
    }
    // A signal for the process may land on a thread of a library; q5t's own thread is the
    // one waiting, so it gets the signal too (pthread_self and pthread_kill are safe here).
    if (!pthread_equal(pthread_self(), catcher)) {
        pthread_kill(catcher, signal);
    }
}

} // namespace

struct InterruptSignals::Saved {
    struct sigaction interrupt {};
    struct sigaction terminate {};
};

InterruptSignals::InterruptSignals() : saved_(std::make_unique<Saved>()) {
    received = 0;
    catcher = pthread_self();
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait for input (a question's answer, a file that is a FIFO) ends at
    // the signal with EINTR, and q5t stops. The library's own calls go on where a signal
    // cuts a system call short: its USB transfers and pauses repeat the interrupted call.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, &saved_->interrupt);
    sigaction(SIGTERM, &action, &saved_->terminate);
}

InterruptSignals::~InterruptSignals() {
    sigaction(SIGINT, &saved_->interrupt, nullptr);
    sigaction(SIGTERM, &saved_->terminate, nullptr);
}

void InterruptSignals::Deliver(Kind kind) {
    pthread_kill(catcher, kind == Kind::Terminate ? SIGTERM : SIGINT);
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
