// SPDX-License-Identifier: MIT
// One host calling the library from two threads while the instrument SDK sends device
// messages from a third, with full resets in between: the library through its C API with
// the simulated table and instrument SDK. Run under ThreadSanitizer by `make test-tsan`.
#include "q5sim.h"
#include "q5table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace {

// What the threads saw that they should not have; the first of it described.
std::atomic<int> surprises{0};
std::mutex firstSurpriseMutex;
std::string firstSurprise;

void Surprise(const std::string& what) {
    if (surprises++ == 0) {
        const std::lock_guard<std::mutex> lock(firstSurpriseMutex);
        firstSurprise = what;
    }
}

void Expect(bool condition, const char* what, int value) {
    if (!condition)
        Surprise(std::string(what) + " gave " + std::to_string(value));
}

// The device messages the instrument SDK's thread sends, by number.
constexpr int TriesResetAll = 7;
constexpr int CallsIn = 8;

std::atomic<int> messagesHeard{0};
std::atomic<int> resetsRefused{0};

int Q5_CALL OnDeviceMessage(int message, const char*) {
    ++messagesHeard;
    if (message == TriesResetAll) {
        const int result = Q5_SetOption("Reset", "All");
        Expect(result == 10, "Reset All inside the device-message handler", result);
        resetsRefused += result == 10;
    } else if (message == CallsIn) {
        const int result = Q5_KeyPressed();
        Expect(result == 0, "Q5_KeyPressed inside the device-message handler", result);
    }
    return 1;
}

class Threads : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, Q5_SetOption("Reset", "All"));
        q5sim_reset();
        surprises = 0;
        messagesHeard = 0;
        resetsRefused = 0;
    }
    void TearDown() override {
        Q5_RegisterDeviceMessageHandler(nullptr);
        Q5_SetOption("Reset", "All");
    }
};

TEST_F(Threads, TwoHostThreadsAndTheInstrumentSdksThreadWithResetsBetween) {
    ASSERT_EQ(0, Q5_IsTableConnected()) << Q5_GetOption("LastError");
    const std::string tableInstrument = q5sim_instruments_serial_number(1);
    const std::string otherInstrument = q5sim_instruments_serial_number(0);
    Q5_RegisterDeviceMessageHandler(&OnDeviceMessage);
    const std::string version = Q5_GetOption("Q5TVersion");
    // All three start together; the instrument SDK's thread sends until both host threads
    // are done.
    std::atomic<int> started{0};
    std::atomic<int> hostsDone{0};
    auto startTogether = [&] {
        ++started;
        while (started < 3)
            std::this_thread::yield();
    };

    // A user interface: versions, the instrument's state, and now and then a full reset.
    std::thread ui([&] {
        startTogether();
        for (int i = 0; i < 150; ++i) {
            const std::string text = Q5_GetOption("Q5TVersion");
            if (text != version)
                Surprise("Q5TVersion read as '" + text + "'");
            const int connected = Q5_IsConnected();
            Expect(connected == 0, "Q5_IsConnected", connected);
            const int key = Q5_KeyPressed();
            Expect(key == 0, "Q5_KeyPressed", key);
            if (i % 25 == 12) {
                const int reset = Q5_SetOption("Reset", "All");
                Expect(reset == 0, "Reset All", reset);
            }
        }
        ++hostsDone;
    });
    // A worker driving the table, which the resets and the device messages close and
    // reopen under it.
    std::thread worker([&] {
        startTogether();
        for (int i = 0; i < 60; ++i) {
            const int connected = Q5_IsTableConnected();
            Expect(connected == 0, "Q5_IsTableConnected", connected);
            const std::string serial = Q5_GetOption("Q5TQ5SerialNumber");
            if (serial != tableInstrument)
                Surprise("Q5TQ5SerialNumber read as '" + serial + "'");
            const int moved = Q5_SetPosition(20.0f + float(i % 4), 15.0f);
            Expect(moved == 0, "Q5_SetPosition", moved);
            float x = 0.0f, y = 0.0f;
            const int read = Q5_GetPosition(&x, &y);
            Expect(read == 0, "Q5_GetPosition", read);
        }
        ++hostsDone;
    });
    // The instrument SDK's own thread: the table's instrument reported gone (the table is
    // reopened and finds it again), another one, messages for the host only, and a
    // handler that calls in.
    std::thread instrument([&] {
        const char* texts[] = {tableInstrument.c_str(), otherInstrument.c_str(), "x", "x", "x"};
        const int numbers[] = {1, 1, 5, TriesResetAll, CallsIn};
        startTogether();
        for (int i = 0; i < 200 || hostsDone < 2; ++i) {
            const int which = i % 5;
            // -1 while the instrument SDK has no handler of the library (between its reset
            // and the library's next call).
            const int result = q5sim_instruments_send_device_message(numbers[which], texts[which]);
            Expect(result == 1 || result == -1, "a device message", result);
        }
    });
    ui.join();
    worker.join();
    instrument.join();

    EXPECT_EQ(0, surprises.load()) << firstSurprise;
    EXPECT_GT(messagesHeard.load(), 0);
    EXPECT_GT(resetsRefused.load(), 0);
    // Whatever the order was, the library ends usable.
    EXPECT_EQ(0, Q5_IsTableConnected()) << Q5_GetOption("LastError");
    EXPECT_EQ(version, Q5_GetOption("Q5TVersion"));
}

} // namespace
