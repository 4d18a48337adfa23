// SPDX-License-Identifier: MIT
// InterruptSignals' Win32 half: Ctrl-C or Ctrl-Break ends the read that q5t's thread is
// blocked in, as a signal's EINTR ends it on POSIX.
#include "System/InterruptSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <windows.h>

using Varneth::Tools::q5t::InterruptSignals;

TEST(InterruptSignalsWin32, AControlEventEndsTheCatchersRead) {
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    BOOL read = TRUE;
    DWORD error = 0;
    InterruptSignals::Kind seen = InterruptSignals::Kind::None;
    {
        const InterruptSignals signals;
        std::atomic<bool> done{false};
        // Until the read has ended: an event that comes before the read begins has nothing
        // to end yet (a bound, not a timing).
        std::thread console([&] {
            for (int i = 0; i < 100 && !done; ++i) {
                InterruptSignals::Deliver(InterruptSignals::Kind::Terminate);
                Sleep(20);
            }
            if (!done) {
                DWORD written = 0;
                WriteFile(writeEnd, "x", 1, &written, nullptr);
            }
        });
        char byte = 0;
        DWORD got = 0;
        read = ReadFile(readEnd, &byte, 1, &got, nullptr);
        error = GetLastError();
        done = true;
        console.join();
        seen = InterruptSignals::Received();
    }
    EXPECT_FALSE(read);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    EXPECT_EQ(seen, InterruptSignals::Kind::Terminate);
    CloseHandle(readEnd);
    CloseHandle(writeEnd);
}
