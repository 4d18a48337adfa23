// SPDX-License-Identifier: MIT
#include "System/InterruptSignals.h"

#include <windows.h>

namespace Varneth::Tools::q5t {

namespace {

// Written by the console's control thread, read by q5t between library calls.
volatile LONG received = 0;
// q5t's own thread, whose waits an interrupt cuts short; null while nothing catches.
HANDLE catcher = nullptr;

// Ctrl-C stands for SIGINT and Ctrl-Break for SIGTERM. Closing the console, logging off
// and shutting down are left to the system, which ends the process after its handlers.
BOOL WINAPI NoteControl(DWORD type) {
    LONG kind = 0;
    switch (type) {
    case CTRL_C_EVENT:
        kind = 1;
        break;
    case CTRL_BREAK_EVENT:
        kind = 2;
        break;
    default:
        return FALSE;
    }
    InterlockedCompareExchange(&received, kind, 0);
    // The handler runs on a thread of its own: a read that q5t's thread is blocked in (a
    // question's answer, a pipe) ends now, as EINTR ends it on POSIX, and q5t stops.
    if (catcher != nullptr) {
        CancelSynchronousIo(catcher);
    }
    return TRUE;
}

} // namespace

struct InterruptSignals::Saved {
    HANDLE thread = nullptr;
};

InterruptSignals::InterruptSignals() : saved_(std::make_unique<Saved>()) {
    InterlockedExchange(&received, 0);
    // CancelSynchronousIo needs a real handle of the thread, with the right to end its I/O.
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &saved_->thread,
                    THREAD_TERMINATE, FALSE, 0);
    catcher = saved_->thread;
    SetConsoleCtrlHandler(NoteControl, TRUE);
}

InterruptSignals::~InterruptSignals() {
    SetConsoleCtrlHandler(NoteControl, FALSE);
    catcher = nullptr;
    if (saved_->thread != nullptr) {
        CloseHandle(saved_->thread);
    }
}

void InterruptSignals::Deliver(Kind kind) {
    NoteControl(kind == Kind::Terminate ? CTRL_BREAK_EVENT : CTRL_C_EVENT);
}

InterruptSignals::Kind InterruptSignals::Received() {
    switch (InterlockedCompareExchange(&received, 0, 0)) {
    case 1:
        return Kind::Interrupt;
    case 2:
        return Kind::Terminate;
    default:
        return Kind::None;
    }
}

} // namespace Varneth::Tools::q5t
