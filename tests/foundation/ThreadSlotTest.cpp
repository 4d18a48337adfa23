// SPDX-License-Identifier: MIT
#include "Utilities/Tools/ThreadSlot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using Varneth::Utilities::Tools::ThreadSlot;

namespace {

std::vector<void*>& Released() {
    static std::vector<void*> released;
    return released;
}

void Record(void* value) {
    Released().push_back(value);
}

} // namespace

// Each thread has its own pointer, and a thread that ends releases its own, once.
TEST(ThreadSlot, EachThreadsPointerIsItsOwnAndReleasedAtItsEnd) {
    Released().clear();
    ThreadSlot slot(&Record);
    ASSERT_TRUE(slot.Usable());
    int mine = 0, first = 0, second = 0;
    EXPECT_EQ(slot.Get(), nullptr);
    ASSERT_TRUE(slot.Set(&mine));
    std::thread([&] {
        EXPECT_EQ(slot.Get(), nullptr);
        ASSERT_TRUE(slot.Set(&second));
        ASSERT_TRUE(slot.Set(&first));
        EXPECT_EQ(slot.Get(), &first);
    }).join();
    EXPECT_EQ(Released(), std::vector<void*>{&first});
    // A thread that set nothing, or set its pointer back to null, releases nothing.
    std::thread([] {}).join();
    std::thread([&] {
        ASSERT_TRUE(slot.Set(&second));
        ASSERT_TRUE(slot.Set(nullptr));
    }).join();
    EXPECT_EQ(Released(), std::vector<void*>{&first});
    EXPECT_EQ(slot.Get(), &mine);
}

// A thread that ends after the slot is gone releases nothing: the slot's owner, gone with
// it, could not take it.
TEST(ThreadSlot, NothingIsReleasedAfterTheSlotIsGone) {
    Released().clear();
    int value = 0;
    std::atomic<bool> set{false}, gone{false};
    auto slot = std::make_unique<ThreadSlot>(&Record);
    std::thread late([&] {
        EXPECT_TRUE(slot->Set(&value));
        set = true;
        while (!gone)
            std::this_thread::yield();
    });
    while (!set)
        std::this_thread::yield();
    const std::vector<void*> atDestruction = [&] {
        slot.reset();
        return Released();
    }();
    gone = true;
    late.join();
    // Windows releases what is still set while the slot is freed; POSIX leaves it to the
    // owner. Never once the slot is gone.
    EXPECT_EQ(Released(), atDestruction);
}
