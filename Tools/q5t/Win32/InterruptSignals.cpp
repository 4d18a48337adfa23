// SPDX-License-Identifier: MIT
#include "InterruptSignals.h"

#include <windows.h>

namespace Varneth::Tools::q5t {

namespace {

// Written by the console's control thread, read by q5t between library calls.
volatile LONG received = 0;

// Ctrl-C stands for SIGINT and Ctrl-Break for SIGTERM. Closing the console, logging off
// and shutting down are left to the system, which ends the process after its handlers.
BOOL WINAPI NoteControl(DWORD type) {
    switch (type) {
    case CTRL_C_EVENT:
        InterlockedCompareExchange(&received, 1, 0);
        return TRUE;
    case CTRL_BREAK_EVENT:
        InterlockedCompareExchange(&received, 2, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

struct InterruptSignals::Saved {};

InterruptSignals::InterruptSignals() : saved_(std::make_unique<Saved>()) {
    InterlockedExchange(&received, 0);
    SetConsoleCtrlHandler(NoteControl, TRUE);
}

InterruptSignals::~InterruptSignals() {
    SetConsoleCtrlHandler(NoteControl, FALSE);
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
